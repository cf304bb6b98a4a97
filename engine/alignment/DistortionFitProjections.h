// The two mappings the lens distortion fit puts marked points through: the radial distortion of a
// lens from the photograph to the ideal image plane, and the equal-area (equisolid angle) fisheye
// from the ideal plane to directions, for a camera looking along its axis without tilt or roll.
//
// Points are relative to the optical centre, in pixels. CDirectDistortion keeps its own copy of a
// distortion and takes the direct radius table for it at a reference radius of half the larger side
// of the image; the table is fetched again only when the coefficients change. Without a table (no
// distortion, or an image without pixels) points pass unchanged. Both are used by one thread.
#pragma once

#include "engine/foundation/GeometryPoint.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/LensDistortion.h"
#include "engine/project/LinearInterpolation.h"

#include <cstdint>

namespace Vantor::AlignmentInternal {

class CDirectDistortion : public CRefCount {
public:
    CDirectDistortion(const CLensDistortion& distortion, int32_t width, int32_t height);

    // Takes the coefficients and their table when they differ from those held.
    void UpdateDistortion(const CLensDistortion& distortion);

    // Photograph to ideal plane: the point scaled by the table's radius over its own; a point within
    // 1e-9 of the centre becomes the centre.
    void ApplyDirect(CDoublePoint& point) const;

private:
    double m_referenceRadius;
    CLensDistortion m_distortion;
    CSmartPtr<const CInterpolBase> m_direct;
};

class CEquisolidUnprojection : public CRefCount {
public:
    explicit CEquisolidUnprojection(double focalLength) : m_focal(focalLength) {}

    void SetFocal(double focalLength) { m_focal = focalLength; }
    double GetFocal() const { return m_focal; }

    // (x, y) on the ideal plane to (longitude, latitude) in degrees. Points beyond twice the focal
    // length from the centre (outside the sphere's image) are taken as straight behind the camera.
    void Unproject(CDoublePoint& point) const;

private:
    double m_focal;
};

} // namespace Vantor::AlignmentInternal
