// One grid of the correlation search. The reader of the second image is chosen once per grid (the
// pixel kind and the mode are template arguments), so the loop over the samples makes no virtual
// call and allocates nothing.
//
// A large grid is scored on the worker threads (ParallelFor.h), a block of rows at a time: the
// calling thread reports the progress of each row and moves the cloud to it, as a single thread
// would, keeping a copy of the row's points; the workers score the block's candidates, each
// reading through a view of its own; then the calling thread takes the best of them in the order
// of the single-threaded walk, so the outcome does not depend on the number of threads.
#include "engine/alignment/FindPosition.h"

#include "engine/alignment/PixelLuminance.h"
#include "engine/alignment/SampleStatistics.h"
#include "engine/foundation/ParallelFor.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"

#include <algorithm>
#include <span>
#include <vector>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

struct SCandidates {
    std::vector<int32_t> second; // the second image's luminances under the current candidate
    std::vector<int32_t> first;  // the cloud's luminances
    double bestScore = -1;
    CDoublePoint* bestOffset = nullptr;
    double* bestAngle = nullptr;
};

template <PixelKind Kind>
struct SPixelReader {
    int32_t operator()(CMultiResolutionBitmapView& view, const CDoublePoint& p) const
    {
        const uint8_t* pixel = view.GetPixelAddressFast(CIntPoint(p));
        return pixel && !IsVoid<Kind>(pixel) ? PixelLuminance16<Kind>(pixel) : -1;
    }
};

struct SBicubicReader {
    int32_t operator()(CMultiResolutionBitmapView& view, const CDoublePoint& p) const { return view.GetLuminanceAt(p); }
};

// The score of one candidate; it counts only when it qualifies (enough valid pairs).
struct SScore {
    double score = 0;
    bool qualifies = false;
};

template <class Reader>
SScore Score(CMultiResolutionBitmapView& view, std::span<const CPixelCloudPoint> points, int32_t* second,
             const std::vector<int32_t>& first, const CDoublePoint& rotationCentre, const CDoublePoint& offset,
             double angle)
{
    CLinearFunction map;
    if (!map.SetRotationAbout(rotationCentre, offset, angle)) return {};
    const SAffineCoefficients& m = map.GetForward();
    const Reader read;
    for (size_t i = 0; i < points.size(); ++i) second[i] = read(view, m.Apply(points[i].position));
    int32_t count = int32_t(points.size());
    SScore result;
    if (!CorrelateSamples(std::span<const int32_t>(second, points.size()), first, count, result.score,
                          kMinimumCorrelationPairs))
        return {};
    result.qualifies = count > kMinimumValidShare * double(points.size());
    return result;
}

// The candidate becomes the best when it qualifies and beats the best by more than 1e-9.
void Consider(SCandidates& candidates, const SScore& s, const CDoublePoint& offset, double angle)
{
    if (!s.qualifies || !(s.score > candidates.bestScore + 1e-9)) return;
    candidates.bestScore = s.score;
    *candidates.bestAngle = angle;
    *candidates.bestOffset = offset;
}

template <class Reader>
void Evaluate(CMultiResolutionBitmapView& view, std::span<const CPixelCloudPoint> points, SCandidates& candidates,
              const CDoublePoint& rotationCentre, const CDoublePoint& offset, double angle)
{
    Consider(candidates,
             Score<Reader>(view, points, candidates.second.data(), candidates.first, rotationCentre, offset, angle),
             offset, angle);
}

struct SGrid {
    double xMin, xMax, yMin, yMax, angleMin, angleMax, positionStep, angleStep, centreY;
    CDoublePoint rotationCentre;
};

template <class Reader>
bool Sweep(CMultiResolutionBitmapView& view, CPixelCloud& cloud, SCandidates& candidates, const SGrid& grid,
           IProgressNotifier* progress)
{
    const double ySpan = grid.yMax - grid.yMin;
    // Positions are start + i · step rather than a running sum, so long rows do not drift.
    for (int64_t row = 0;; ++row) {
        const double y = grid.yMin + double(row) * grid.positionStep;
        if (!(y <= grid.yMax)) break;
        if (progress && !progress->SetProgress(ySpan > 0 ? (y - grid.yMin) / ySpan : 1.0)) return false;
        cloud.Update(y - grid.centreY);
        const std::span<const CPixelCloudPoint> points = std::as_const(cloud).GetPoints();
        for (int64_t column = 0;; ++column) {
            const double x = grid.xMin + double(column) * grid.positionStep;
            if (!(x <= grid.xMax)) break;
            for (int64_t step = 0;; ++step) {
                const double angle = grid.angleMin + double(step) * grid.angleStep;
                if (!(angle <= grid.angleMax)) break;
                Evaluate<Reader>(view, points, candidates, grid.rotationCentre, {x, y}, angle);
                if (!(grid.angleStep > 0)) break;
            }
            if (!(grid.positionStep > 0)) break;
        }
        if (!(grid.positionStep > 0)) break;
    }
    return true;
}

// The number of values start + i · step up to the end, as the walk takes them (one without a step).
int64_t StepCount(double start, double end, double step)
{
    int64_t n = 0;
    for (;; ++n) {
        if (!(start + double(n) * step <= end)) break;
        if (!(step > 0)) return n + 1;
    }
    return n;
}

// Below this many candidates a grid is not worth the threads.
constexpr int64_t kParallelCandidates = 512;
// Columns scored by one item of work.
constexpr int64_t kColumnsPerItem = 8;

template <class Reader>
bool SweepInParallel(CMultiResolutionBitmapView& view, CPixelCloud& cloud, SCandidates& candidates, const SGrid& grid,
                     IProgressNotifier* progress, int64_t rows, int64_t columns, int64_t angles)
{
    const size_t threads = ParallelThreadCount(size_t(rows * ((columns + kColumnsPerItem - 1) / kColumnsPerItem)));
    std::vector<CSmartPtr<CMultiResolutionBitmapView>> views{CSmartPtr<CMultiResolutionBitmapView>(&view)};
    for (size_t i = 1; i < threads; ++i) {
        CSmartPtr<CMultiResolutionBitmapView> own =
            view.GetBitmap()->CreateView(view.GetLevelNumber(), view.GetCacheSize(), view.GetFlags());
        if (!own) return Sweep<Reader>(view, cloud, candidates, grid, progress); // alone, then
        views.push_back(own);
    }
    const size_t samples = candidates.second.size();
    std::vector<std::vector<int32_t>> seconds(views.size(), std::vector<int32_t>(samples));
    const int64_t blockRows = std::max<int64_t>(1, int64_t(2 * views.size()));
    const int64_t chunks = (columns + kColumnsPerItem - 1) / kColumnsPerItem;
    std::vector<std::vector<CPixelCloudPoint>> rowPoints(static_cast<size_t>(blockRows));
    std::vector<SScore> scores(size_t(blockRows * columns * angles));
    const double ySpan = grid.yMax - grid.yMin;
    const auto xAt = [&](int64_t column) { return grid.xMin + double(column) * grid.positionStep; };
    const auto angleAt = [&](int64_t step) { return grid.angleMin + double(step) * grid.angleStep; };
    for (int64_t first = 0; first < rows; first += blockRows) {
        const int64_t n = std::min(blockRows, rows - first);
        int64_t ready = 0;
        for (; ready < n; ++ready) {
            const double y = grid.yMin + double(first + ready) * grid.positionStep;
            if (progress && !progress->SetProgress(ySpan > 0 ? (y - grid.yMin) / ySpan : 1.0)) break;
            cloud.Update(y - grid.centreY);
            const std::span<const CPixelCloudPoint> points = std::as_const(cloud).GetPoints();
            rowPoints[size_t(ready)].assign(points.begin(), points.end());
        }
        // No more threads than views: ready × chunks is at most the count the views were made for.
        ParallelFor(size_t(ready * chunks), [&](size_t item, size_t worker) {
            const int64_t row = int64_t(item) / chunks, chunk = int64_t(item) % chunks;
            const double y = grid.yMin + double(first + row) * grid.positionStep;
            const std::span<const CPixelCloudPoint> points = rowPoints[size_t(row)];
            for (int64_t column = chunk * kColumnsPerItem; column < std::min(columns, (chunk + 1) * kColumnsPerItem);
                 ++column)
                for (int64_t step = 0; step < angles; ++step)
                    scores[size_t((row * columns + column) * angles + step)] =
                        Score<Reader>(*views[worker], points, seconds[worker].data(), candidates.first,
                                      grid.rotationCentre, {xAt(column), y}, angleAt(step));
        });
        for (int64_t row = 0; row < ready; ++row) {
            const double y = grid.yMin + double(first + row) * grid.positionStep;
            for (int64_t column = 0; column < columns; ++column)
                for (int64_t step = 0; step < angles; ++step)
                    Consider(candidates, scores[size_t((row * columns + column) * angles + step)], {xAt(column), y},
                             angleAt(step));
        }
        if (ready < n) return false;
    }
    return true;
}

template <class Reader>
double Run(CMultiResolutionBitmapView& view, CPixelCloud& cloud, SCandidates& candidates, const SGrid& grid,
           IProgressNotifier* progress)
{
    Evaluate<Reader>(view, std::as_const(cloud).GetPoints(), candidates, grid.rotationCentre,
                     {(grid.xMin + grid.xMax) / 2, (grid.yMin + grid.yMax) / 2}, 0.0);
    if (grid.yMax < grid.yMin) return candidates.bestScore;
    const int64_t rows = StepCount(grid.yMin, grid.yMax, grid.positionStep);
    const int64_t columns = StepCount(grid.xMin, grid.xMax, grid.positionStep);
    const int64_t angles = StepCount(grid.angleMin, grid.angleMax, grid.angleStep);
    const bool parallel = ParallelThreadCount(2) > 1 && rows * columns * angles >= kParallelCandidates;
    if (parallel ? !SweepInParallel<Reader>(view, cloud, candidates, grid, progress, rows, columns, angles)
                 : !Sweep<Reader>(view, cloud, candidates, grid, progress))
        return -1;
    return candidates.bestScore;
}

} // namespace

void CFindPosition::SetExtents(double extent)
{
    m_extentXMinus = m_extentXPlus = m_extentYPlus = m_extentYMinus = extent;
}

double CFindPosition::SearchGrid(CMultiResolutionBitmapView& view, CPixelCloud& cloud, bool wholePixels,
                                 IProgressNotifier* progress, CDoublePoint& bestOffset, double& bestAngle)
{
    const SGrid grid{m_centre.x - m_extentXMinus,
                     m_centre.x + m_extentXPlus,
                     m_centre.y - m_extentYMinus,
                     m_centre.y + m_extentYPlus,
                     m_startAngle - m_angleRange,
                     m_startAngle + m_angleRange + 1e-8,
                     m_positionStep,
                     m_angleStep,
                     m_centre.y,
                     m_rotationCentre};
    SCandidates candidates;
    const std::span<const CPixelCloudPoint> points = std::as_const(cloud).GetPoints();
    candidates.second.resize(points.size());
    candidates.first.reserve(points.size());
    for (const CPixelCloudPoint& point : points) candidates.first.push_back(point.luminance);
    candidates.bestOffset = &bestOffset;
    candidates.bestAngle = &bestAngle;
    bestAngle = m_startAngle;

    if (!wholePixels) return Run<SBicubicReader>(view, cloud, candidates, grid, progress);
    double score = -1;
    switch (view.GetPixelKind()) {
    case kPixelGrey8: score = Run<SPixelReader<kPixelGrey8>>(view, cloud, candidates, grid, progress); break;
    case kPixelRGBA8: score = Run<SPixelReader<kPixelRGBA8>>(view, cloud, candidates, grid, progress); break;
    case kPixelGrey16: score = Run<SPixelReader<kPixelGrey16>>(view, cloud, candidates, grid, progress); break;
    case kPixelRGBA16: score = Run<SPixelReader<kPixelRGBA16>>(view, cloud, candidates, grid, progress); break;
    default: return -1;
    }
    // Whole-pixel reads sample pixel corners; the best offset moves to the pixel centres.
    if (score != -1 && !(grid.yMax < grid.yMin)) bestOffset = bestOffset - CDoublePoint{0.5, 0.5};
    return score;
}

} // namespace Vantor
