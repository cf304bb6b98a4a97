// CFisheyeToRectilinearWarp: the mosaic warp for a fisheye lens. The photograph is straightened by
// the lens distortion, its directions found with the equal-area fisheye model and projected on a
// pinhole plane of the same focal length (both untilted and unrolled); the part of that plane within
// the smaller of the two half-widths and half-heights of the photograph (each capped at 55 degrees)
// is the output rectangle, which an affine map carries onto the image position's quadrilateral.
//
// The focal, distortion, optical centre and output rectangle follow the source size and the
// scale (size refresh); the affine map follows them and the position, which the warp listens to
// like the other planar warps, so corners changed in place (code 7) are taken up. The output
// bounds hold the images of all four corners of the output rectangle, so a turned placement is
// covered whole. The lens is the project's effective lens.
//
// A source point more than 90 degrees from the axis has no place on the pinhole plane: MapForward
// fails for it and point lists leave it out. Point lists hold the pinhole-plane positions relative
// to the optical axis under the affine map.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/project/warps/PlanarWarp.h"
#include "engine/project/warps/RawDistortionProj.h"
#include "engine/project/warps/RawRectilinearProj.h"

namespace Vantor {

class CFisheyeToRectilinearWarp final : public CPlanarWarp {
public:
    CFisheyeToRectilinearWarp(CProject& project, CError& errors);
    CFisheyeToRectilinearWarp(const CFisheyeToRectilinearWarp&) = default;

    CSmartPtr<IWarp> Clone() const override;
    bool SetSourceSize(int32_t width, int32_t height) override;
    CLens* GetLens() const override;
    CDoubleRect GetOutputBounds() override;
    void WarpPointList(const CPixelCloud& source, CPixelCloud& destination) override;

    void RefreshTransform() override;
    bool MapForwardRaw(const CDoublePoint& source, CDoublePoint& output) const override
    {
        CDoublePoint p = source - m_opticalCentre;
        if (!ToPinholePlane(p)) return false;
        output = m_affine.Map(p + m_outputCentre);
        return true;
    }
    bool MapInverseRaw(const CDoublePoint& output, CDoublePoint& source) const override
    {
        CDoublePoint p = m_affine.MapInverse(output) - m_outputCentre;
        m_rectilinear.CRawRectilinearProj::Unproject(p);
        if (!m_azimuthal.Project(p)) return false;
        m_distortion.ApplyInverse(p);
        source = p + m_opticalCentre;
        return true;
    }

    // (0, 0, width, height) of the pinhole plane's rectangle, and its centre.
    const CDoubleRect& GetOutputRectangle() const { return m_outputRectangle; }
    const CDoublePoint& GetOutputCentre() const { return m_outputCentre; }
    const CDoublePoint& GetOpticalCentre() const { return m_opticalCentre; }

protected:
    void OnScaleSet(bool scaleChanged, bool lensWidthChanged) override;
    bool FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job) override;

private:
    // A point relative to the optical centre to the pinhole plane (relative to the axis).
    bool ToPinholePlane(CDoublePoint& p) const
    {
        m_distortion.ApplyDirect(p);
        m_azimuthal.Unproject(p);
        return m_rectilinear.CRawRectilinearProj::Project(p);
    }
    void RefreshSize();

    CRawDistortionProj m_distortion;
    CRawAzimuthalProj m_azimuthal;
    CRawRectilinearProj m_rectilinear;
    bool m_sizeDirty = true;
    CDoubleRect m_outputRectangle;
    CDoublePoint m_outputCentre;
    CDoublePoint m_opticalCentre;
};

} // namespace Vantor
