// CMosaicStitchingContext: the execution context of a mosaic run. Its image informations are
// mosaic ones (each placed on its own frame at first); a row never wraps, so the closing clone of
// a row is the information itself. Initialize sets the thumbnail and reduced scales from the first
// image, the preview's result scale, and, for the automatic search, creates the composite the
// search works on. One run, the thread executing the project.
#pragma once

#include "engine/stitching/ExecutionContext.h"

namespace Vantor::Execution {

class CMosaicStitchingContext : public CContext {
public:
    using CContext::CContext;

    void Initialize() override;
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override;
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override;
};

} // namespace Vantor::Execution
