// One grid of the correlation search. The reader of the second image is chosen once per grid (the
// pixel kind and the mode are template arguments), so the loop over the samples makes no virtual
// call and allocates nothing.
#include "engine/alignment/FindPosition.h"

#include "engine/alignment/PixelLuminance.h"
#include "engine/alignment/SampleStatistics.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"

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

template <class Reader>
void Evaluate(CMultiResolutionBitmapView& view, std::span<const CPixelCloudPoint> points, SCandidates& candidates,
              const CDoublePoint& rotationCentre, const CDoublePoint& offset, double angle)
{
    CLinearFunction map;
    if (!map.SetRotationAbout(rotationCentre, offset, angle)) return;
    const SAffineCoefficients& m = map.GetForward();
    const Reader read;
    int32_t* second = candidates.second.data();
    for (size_t i = 0; i < points.size(); ++i) second[i] = read(view, m.Apply(points[i].position));

    int32_t count = int32_t(points.size());
    double score = 0;
    if (!CorrelateSamples(candidates.second, candidates.first, count, score, kMinimumCorrelationPairs)) return;
    if (!(score > candidates.bestScore + 1e-9) || !(count > kMinimumValidShare * double(points.size()))) return;
    candidates.bestScore = score;
    *candidates.bestAngle = angle;
    *candidates.bestOffset = offset;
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

template <class Reader>
double Run(CMultiResolutionBitmapView& view, CPixelCloud& cloud, SCandidates& candidates, const SGrid& grid,
           IProgressNotifier* progress)
{
    Evaluate<Reader>(view, std::as_const(cloud).GetPoints(), candidates, grid.rotationCentre,
                     {(grid.xMin + grid.xMax) / 2, (grid.yMin + grid.yMax) / 2}, 0.0);
    if (grid.yMax < grid.yMin) return candidates.bestScore;
    if (!Sweep<Reader>(view, cloud, candidates, grid, progress)) return -1;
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
