// CRawDistortionProj: the radial distortion of a lens between a photograph and the ideal
// (undistorted) rectilinear or fisheye plane. Points are relative to the optical centre, in pixels.
//
// It keeps its own copy of a distortion and the direct table (photograph radius to ideal radius)
// and inverse table taken for it at a reference radius, half the larger side of the image (see
// DistortionTable.h). The tables are fetched again only when the coefficients or the radius change,
// never per point. Without tables (no distortion, or an image without pixels) points pass unchanged.
// Copies share the tables. Used by the one thread that owns it.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/lens/LensDistortion.h"
#include "engine/project/warps/LinearInterpolation.h"

#include <cmath>
#include <cstdint>

namespace Vantor {

class CRawDistortionProj : public CRefCount {
public:
    // Reference radius 100, no distortion, no tables.
    CRawDistortionProj();
    CRawDistortionProj(const ILensDistortion& distortion, int32_t width, int32_t height);

    // Takes the coefficients and their tables when they differ from those held.
    void UpdateDistortion(const ILensDistortion& distortion);
    // Takes the coefficients and the reference radius of an image of this size; nothing when both
    // are as held (the radius within 1e-9).
    void SetDistortion(const ILensDistortion& distortion, int32_t width, int32_t height);
    // Takes the reference radius of an image of this size; the tables are fetched again when it
    // moved by 1e-9 or more.
    void SetReferenceSize(int32_t width, int32_t height);

    // Photograph to ideal plane.
    void ApplyDirect(CDoublePoint& point) const { Apply(m_direct.Get(), point); }
    // Ideal plane to photograph.
    void ApplyInverse(CDoublePoint& point) const { Apply(m_inverse.Get(), point); }

    bool HasTables() const { return m_direct && m_inverse; }
    double GetReferenceRadius() const { return m_referenceRadius; }
    const CLensDistortion& GetDistortion() const { return m_distortion; }

    static double GetReferenceRadius(int32_t width, int32_t height);

private:
    void RebuildTables();
    // The point scaled by the table's radius over its own; within 1e-9 of the centre it becomes the
    // centre.
    static void Apply(const CInterpolBase* table, CDoublePoint& point)
    {
        if (!table) return;
        const double r = std::sqrt(point.x * point.x + point.y * point.y);
        if (-1e-9 < r && r < 1e-9) {
            point = {0, 0};
            return;
        }
        const double scale = table->Interpolate(r) / r;
        point = {point.x * scale, point.y * scale};
    }

    double m_referenceRadius = 100;
    CLensDistortion m_distortion;
    CSmartPtr<const CInterpolBase> m_direct;
    CSmartPtr<const CInterpolBase> m_inverse;
};

} // namespace Vantor
