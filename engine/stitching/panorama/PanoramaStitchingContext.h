// CPanoramaStitchingContext: the execution context of a panorama run. Its image informations are
// panorama image informations (positions on the sphere). Initialize sets the scales of the run:
// thumbnails of at most GetDefaultPreviewDimension pixels, reduced images of GetReducedImageSize
// pixels, and, for a preview, the result scale that PreviewSize asks for; it places the first
// image of the main row at longitude 0 with the effective roll and tilt, and, for the automatic
// search, creates the composite the search works on. One run, the thread executing the project.
#pragma once

#include "engine/stitching/ExecutionContext.h"

namespace Vantor::Execution {

// The scale a fixed-size preview of `pixels` gives an estimated extent of `extent` pixels over
// `count` columns (or rows): pixels / extent, widened by count / (1 + 0.65 (count - 1)) for two
// or more, then by 1.1, at most 1. 1 when the extent is 0.
double FixedPreviewScale(double pixels, double extent, int32_t count);

// The result scale of a preview as the project's PreviewSize asks: 10, 25 or 50 %; for a fixed
// width or height, FixedPreviewScale of the rows' bounds (ComputeRowsBounds(capRows)) seen at
// `firstScale`; for any other code the context's thumbnail scale.
double ComputePreviewResultScale(CContext& context, bool capRows, double firstScale);

// Gives the context's automatic-search composite the rows' bounds (ComputeRowsBounds(capRows))
// snapped to the pixel grid of `scale`, and a bitmap of that size made with `createFlags`
// (errors to the context's sink). Nothing when the scale is not positive.
void CreateAutoStitchComposite(CContext& context, bool capRows, double scale, uint32_t createFlags);

class CPanoramaStitchingContext : public CContext {
public:
    using CContext::CContext;

    void Initialize() override;
    // Null unless the source is a panorama image information.
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override;
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override;
};

} // namespace Vantor::Execution
