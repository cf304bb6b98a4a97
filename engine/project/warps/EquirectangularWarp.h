// CFisheyeOrRectilinearToEquirectangularWarp: the warp of panoramas. Its CEquiRectProjection, on
// the project's effective lens (a default lens without one), follows lens and position changes
// through their notifications, so there is nothing to refresh. Output units are degrees (longitude,
// latitude); output pixels are degrees times the projection's pixels per degree. The source's row
// index is the projection's upward y and the output's row index grows with latitude.
//
// The position is always passed on to the projection, also when it is the one held, since a clone's
// projection starts without one. WarpPointList gives each point's place in the equirectangular
// raster in output pixels relative to the image position's centre.
#pragma once

#include "engine/project/warps/EquiRectProjection.h"
#include "engine/project/warps/Warp.h"

namespace Vantor {

class CFisheyeOrRectilinearToEquirectangularWarp final : public CWarp {
public:
    // The fallback lens serves when the project applies none (its correction lens switched off).
    CFisheyeOrRectilinearToEquirectangularWarp(CProject& project, CError& errors, CLens* fallbackLens = nullptr);
    CFisheyeOrRectilinearToEquirectangularWarp(const CFisheyeOrRectilinearToEquirectangularWarp& other) = default;

    CSmartPtr<IWarp> Clone() const override;
    bool SetImagePosition(CImagePosition* position) override;
    bool SetSourceSize(int32_t width, int32_t height) override;
    CLens* GetLens() const override { return &m_projection.GetLens(); }
    double GetScale() const override { return m_projection.GetPixelsPerDegree(); }
    CDoubleRect GetOutputBounds() override { return m_projection.GetBoundingBox(); }
    void WarpPointList(const CPixelCloud& source, CPixelCloud& destination) override;

    void RefreshTransform() override {}
    bool MapForwardRaw(const CDoublePoint& source, CDoublePoint& output) const override
    {
        output = m_projection.ImageToSphere(source - m_projection.GetOpticalCentre());
        return true;
    }
    bool MapInverseRaw(const CDoublePoint& output, CDoublePoint& source) const override
    {
        return m_projection.SphereToImage(output, source);
    }

    const CEquiRectProjection& GetProjection() const { return m_projection; }

protected:
    bool FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job) override;

private:
    CEquiRectProjection m_projection;
};

} // namespace Vantor
