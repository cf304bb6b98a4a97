// CWarpablePixelCloud: the points of a source cloud carried into the result's projection by a
// warp, carried again when the trial tilt of a search has moved far enough from the tilt they were
// warped for, so that a vertical search does not warp for every candidate.
//
// The cloud keeps its own copy of the image position; the warp is given that copy (and listens to
// it through its projection). Update(v) makes the trial tilt factor x v + the base tilt (the
// position's tilt when the cloud was made; 0 for a planar position) and re-warps only when it
// differs from the current tilt by more than the threshold. Going away, the cloud sets the tilt
// back to the base tilt (its listeners follow) and clears the warp's change flags. The warp and the
// source cloud are not owned and must outlive the cloud. One thread uses a cloud at a time.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/project/ImagePosition.h"

#include <cstdint>

namespace Vantor {

class IWarp;

class CWarpablePixelCloud : public CPixelCloud {
public:
    CWarpablePixelCloud(const CImagePosition& position, const CPixelCloud& source, IWarp& warp, CIntPoint sourceSize,
                        double scale, double factor, double threshold);
    CWarpablePixelCloud(const CWarpablePixelCloud&) = delete;
    CWarpablePixelCloud& operator=(const CWarpablePixelCloud&) = delete;
    ~CWarpablePixelCloud() override;

    void Update(double value) override;

    const CImagePosition& GetPosition() const { return m_position; }
    double GetBaseTilt() const { return m_baseTilt; }

private:
    IWarp* m_warp;
    CIntPoint m_sourceSize;
    double m_factor;
    double m_threshold;
    double m_baseTilt = 0;
    const CPixelCloud* m_source;
    CImagePosition m_position;
};

} // namespace Vantor
