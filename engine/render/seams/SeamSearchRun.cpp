// The seam search over two views: the cost grids from smoothed luminance at the random sample
// positions of each cell, the path and the band. The luminance readers are lambdas handed to the
// templated grid code, so the per-sample loops make no virtual call; the sample cloud and the
// point list are sized once per search.
#include "engine/alignment/PixelLuminance.h"
#include "engine/alignment/RandomSamples.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/render/seams/SeamCostGrids.h"
#include "engine/render/seams/SeamSearch.h"

#include <cmath>
#include <memory>
#include <vector>

namespace Vantor {

bool CSeamSearch::Search(CMultiResolutionBitmapView& resultView, CMultiResolutionBitmapView& addedView,
                         int32_t direction, const CDoubleRect& imageRect, const CDoubleRect& neighbourRect,
                         double blending, CError* error, const std::string& imageName,
                         const std::string& neighbourName, bool quiet)
{
    if (SetUp(imageRect, neighbourRect, direction, addedView.GetWidth(), addedView.GetHeight(), error, imageName,
              neighbourName, quiet) != ESetUp::Ready)
        return false;

    CPixelCloud cloud;
    cloud.Reserve(size_t(m_samplesPerCell));
    const auto sampleCell = [&](const CDoubleRect& cell, int32_t tries, std::vector<CIntPoint>& points) {
        cloud.Clear();
        AddRandomSamples(addedView, cell, cloud, tries, kSampleSmoothed | kSamplePlain);
        for (const CPixelCloudPoint& point : cloud.GetPoints()) points.push_back(CIntPoint(point.position));
    };
    const auto added = [&](CIntPoint p) { return double(GetSmoothedLuminance16(addedView, p)); };
    // The shift is a whole number of pixels up to rounding error: take the nearest pixel.
    const auto result = [&](double x, double y) {
        return double(GetSmoothedLuminance16(resultView, CIntPoint(CDoublePoint{std::floor(x + 0.5), std::floor(y + 0.5)})));
    };
    const auto interpolated = [&](double x, double y) { return double(addedView.GetLuminanceAt({x, y})); };

    auto d = std::make_unique<SeamGrid>();
    auto m = std::make_unique<SeamGrid>();
    FillSeamCostGrids(*this, {imageRect.left, imageRect.top}, sampleCell, added, result, *d, *m);
    SeamPath path{};
    FindSeamAndBand(*this, *d, *m, blending, interpolated, path);
    return true;
}

} // namespace Vantor
