// The seam search over two views: the cost grids from smoothed luminance at the random sample
// positions of each cell, the path and the band. The luminance readers are lambdas handed to the
// templated grid code, so the per-sample loops make no virtual call; the sample cloud and the
// point list are sized once per search.
#include "engine/alignment/PixelLuminance.h"
#include "engine/alignment/RandomSamples.h"
#include "engine/foundation/ParallelFor.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/render/seams/SeamCostGrids.h"
#include "engine/render/seams/SeamSearch.h"

#include <algorithm>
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

    // The cells of the cost grids are independent (the random samples restart in every cell): they
    // are shared out over the worker threads, each reading through views of its own.
    const size_t threads = ParallelThreadCount(size_t(std::max(m_rows, 0)));
    struct SReaders {
        CSmartPtr<CMultiResolutionBitmapView> added, result;
        CPixelCloud cloud;
        std::vector<CIntPoint> points;
    };
    std::vector<SReaders> readers(1);
    readers[0].added = &addedView;
    readers[0].result = &resultView;
    for (size_t i = 1; i < threads; ++i) {
        SReaders own;
        own.added = addedView.GetBitmap()->CreateView(addedView.GetLevelNumber(), addedView.GetCacheSize(),
                                                      addedView.GetFlags());
        own.result = resultView.GetBitmap()->CreateView(resultView.GetLevelNumber(), resultView.GetCacheSize(),
                                                        resultView.GetFlags());
        if (!own.added || !own.result) break;
        readers.push_back(std::move(own));
    }
    for (SReaders& r : readers) {
        r.cloud.Reserve(size_t(m_samplesPerCell));
        r.points.reserve(size_t(m_samplesPerCell));
    }
    auto d = std::make_unique<SeamGrid>();
    auto m = std::make_unique<SeamGrid>();
    for (auto& row : *d) row.fill(kSeamNoData);
    for (auto& row : *m) row.fill(kSeamNoData);
    const CDoublePoint offset{imageRect.left, imageRect.top};
    const auto fillRow = [&](size_t row, size_t worker) {
        SReaders& own = readers[worker];
        const auto sampleCell = [&](const CDoubleRect& cell, int32_t tries, std::vector<CIntPoint>& points) {
            own.cloud.Clear();
            AddRandomSamples(*own.added, cell, own.cloud, tries, kSampleSmoothed | kSamplePlain);
            for (const CPixelCloudPoint& point : own.cloud.GetPoints()) points.push_back(CIntPoint(point.position));
        };
        const auto added = [&](CIntPoint p) { return double(GetSmoothedLuminance16(*own.added, p)); };
        // The shift is a whole number of pixels up to rounding error: take the nearest pixel.
        const auto result = [&](double x, double y) {
            return double(
                GetSmoothedLuminance16(*own.result, CIntPoint(CDoublePoint{std::floor(x + 0.5), std::floor(y + 0.5)})));
        };
        for (int32_t c = 0; c < m_columns; ++c)
            FillSeamCostCell(*this, offset, int32_t(row), c, sampleCell, added, result, own.points, *d, *m);
    };
    if (readers.size() == threads) {
        ParallelFor(size_t(std::max(m_rows, 0)), fillRow);
    } else {
        for (size_t row = 0; row < size_t(std::max(m_rows, 0)); ++row) fillRow(row, 0);
    }
    const auto interpolated = [&](double x, double y) { return double(addedView.GetLuminanceAt({x, y})); };
    SeamPath path{};
    FindSeamAndBand(*this, *d, *m, blending, interpolated, path);
    return true;
}

} // namespace Vantor
