// Test support: an execution context whose image informations are panorama ones, for tests that
// build a context over a project of their own.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"

namespace Vantor::Execution {

class CTestContext : public CContext {
public:
    using CContext::CContext;
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override
    {
        return MakeCounted<CPanoramaImageInfo>(source);
    }
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override
    {
        return MakeCounted<CPanoramaImageInfo>(image, roll, tilt, warp);
    }
};

} // namespace Vantor::Execution
