// The two rectilinear-to-rectilinear warps of mosaics: the source frame (0, 0)..(width, height) of
// the scaled source is carried onto the image position's quadrilateral by an affine map.
//
// CRectilinearToRectilinearWithoutDistortionWarp follows no lens; its point lists hold the source
// positions relative to the middle of the source. CRectilinearToRectilinearWithDistortionWarp first
// straightens the photograph with the lens distortion of its CImageDistortion (on the project's
// effective lens, around the optical centre) when the distortion has tables; its point lists hold
// the straightened positions relative to the optical centre.
#pragma once

#include "engine/project/lens/ImageDistortion.h"
#include "engine/project/warps/PlanarWarp.h"

namespace Vantor {

class CRectilinearToRectilinearWithoutDistortionWarp final : public CPlanarWarp {
public:
    using CPlanarWarp::CPlanarWarp;
    CRectilinearToRectilinearWithoutDistortionWarp(const CRectilinearToRectilinearWithoutDistortionWarp&) = default;

    CSmartPtr<IWarp> Clone() const override;
    CLens* GetLens() const override { return nullptr; }
    void WarpPointList(const CPixelCloud& source, CPixelCloud& destination) override;

    void RefreshTransform() override
    {
        if (m_transformDirty) FitTransform(GetSourceWidth(), GetSourceHeight());
    }
    bool MapForwardRaw(const CDoublePoint& source, CDoublePoint& output) const override
    {
        output = m_affine.Map(source);
        return true;
    }
    bool MapInverseRaw(const CDoublePoint& output, CDoublePoint& source) const override
    {
        source = m_affine.MapInverse(output);
        return true;
    }

protected:
    bool FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job) override;
};

class CRectilinearToRectilinearWithDistortionWarp final : public CPlanarWarp {
public:
    CRectilinearToRectilinearWithDistortionWarp(CProject& project, CError& errors);
    CRectilinearToRectilinearWithDistortionWarp(const CRectilinearToRectilinearWithDistortionWarp&) = default;

    CSmartPtr<IWarp> Clone() const override;
    bool SetSourceSize(int32_t width, int32_t height) override;
    CLens* GetLens() const override { return &m_distortion.GetLens(); }
    void WarpPointList(const CPixelCloud& source, CPixelCloud& destination) override;

    void RefreshTransform() override
    {
        if (m_transformDirty) FitTransform(GetSourceWidth(), GetSourceHeight());
    }
    bool MapForwardRaw(const CDoublePoint& source, CDoublePoint& output) const override
    {
        CDoublePoint p = source;
        const CRawDistortionProj& distortion = m_distortion.GetDistortionProjection();
        if (distortion.HasTables()) {
            const CDoublePoint centre = m_distortion.GetOpticalCentre();
            p = p - centre;
            distortion.ApplyDirect(p);
            p = p + centre;
        }
        output = m_affine.Map(p);
        return true;
    }
    bool MapInverseRaw(const CDoublePoint& output, CDoublePoint& source) const override
    {
        CDoublePoint p = m_affine.MapInverse(output);
        const CRawDistortionProj& distortion = m_distortion.GetDistortionProjection();
        if (distortion.HasTables()) {
            const CDoublePoint centre = m_distortion.GetOpticalCentre();
            p = p - centre;
            distortion.ApplyInverse(p);
            p = p + centre;
        }
        source = p;
        return true;
    }

    const CImageDistortion& GetImageDistortion() const { return m_distortion; }

protected:
    bool FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job) override;

private:
    CImageDistortion m_distortion;
};

} // namespace Vantor
