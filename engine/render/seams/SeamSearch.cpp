// Grid sizing, valid range and minimum-cost path of the seam search.
#include "engine/render/seams/SeamSearch.h"

#include "engine/foundation/Error.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor {

namespace {

// Half the largest double stands for a cost not yet reached; adding cell sums to it stays finite,
// and real sums stay far below it.
constexpr double kHalfLargestDouble = 8.988465674311579e307;
constexpr double kStepPenalty = 5000.0;
// The path moves at most five cells across per step; GrowBand allows its limits the same slope.
constexpr int32_t kMaxOffset = 5;
// From this many steps on, the ends of the valid range are not trusted and are copied from inside.
// GrowBand tests the same 60 as a literal, so the two must change together.
constexpr int32_t kLongSeamSteps = 60;

// The cast truncates toward zero, so this rounds correctly only for values that are not negative,
// as cell counts are.
int32_t RoundHalfUp(double value) { return static_cast<int32_t>(value + 0.5); }

// Straight steps are always penalised; the side penalised alternates with the step's parity.
double StepPenalty(int32_t step, int32_t offset)
{
    // The offset points from a cell back to its predecessor. Even steps leave -1 free and odd
    // steps leave +1 free, so a path over equal cells zigzags instead of running straight. Offsets
    // of 3 to 5 escape the penalty but pay for more crossed cells.
    const bool even = step % 2 == 0;
    if (even && offset >= 0 && offset <= 2) return kStepPenalty;
    if (!even && offset >= -2 && offset <= 0) return kStepPenalty;
    return 0.0;
}

} // namespace

CSeamSearch::ESetUp CSeamSearch::SetUp(const CDoubleRect& imageRect, const CDoubleRect& neighbourRect,
                                       int32_t direction, int32_t imageWidth, int32_t imageHeight, CError* error,
                                       const std::string& imageName, const std::string& neighbourName, bool quiet)
{
    const CDoubleRect common = imageRect.Intersect(neighbourRect);
    const bool bothSized = imageRect.right != imageRect.left && imageRect.bottom != imageRect.top &&
                           neighbourRect.right != neighbourRect.left && neighbourRect.bottom != neighbourRect.top;
    // The negated comparisons also turn away NaN. This return comes before Reset, so grid and band
    // still hold the values of the previous seam.
    if (!bothSized || !(common.right > common.left) || !(common.bottom > common.top)) return ESetUp::NoOverlap;

    Reset();
    m_direction = direction;
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    // Subtracting the image's corner moves the overlap into the added image's own pixels, the
    // system in which all band limits are kept.
    m_overlap = {common.left - imageRect.left, common.top - imageRect.top, common.right - imageRect.left,
                 common.bottom - imageRect.top};
    const double overlapWidth = m_overlap.right - m_overlap.left;
    const double overlapHeight = m_overlap.bottom - m_overlap.top;
    // Full image length along the seam over the overlap's length. GetCellWidth multiplies it by
    // the step count to get the steps the whole edge would have.
    m_ratio = IsVertical() ? (imageRect.bottom - imageRect.top) / overlapHeight
                           : (imageRect.right - imageRect.left) / overlapWidth;

    // Nominal cells are twice as long along the seam as across it.
    const double side = std::sqrt(65.0);
    const double nominalWidth = IsVertical() ? side : 2.0 * side;
    const double nominalHeight = IsVertical() ? 2.0 * side : side;
    // The counts are capped at 80, and fx and fy tell how far nominal cells must then be
    // stretched. The larger factor rules both directions, which keeps the cell shape. A vertical
    // seam of 400 x 3000 pixels has cy = 80, fx = 1 and fy = 2.33, so it gets 80 rows and 400 /
    // 18.75 = 21 columns.
    const double cx = std::min(overlapWidth / nominalWidth, double(kSeamMaxCells));
    const double cy = std::min(overlapHeight / nominalHeight, double(kSeamMaxCells));
    const double fx = overlapWidth / nominalWidth / cx;
    const double fy = overlapHeight / nominalHeight / cy;
    if (fx < fy) {
        m_columns = std::max(1, RoundHalfUp(overlapWidth / (nominalWidth * fy)));
        m_rows = std::max(1, RoundHalfUp(cy));
    } else {
        m_rows = std::max(1, RoundHalfUp(overlapHeight / (nominalHeight * fx)));
        m_columns = std::max(1, RoundHalfUp(cx));
    }
    m_rows = std::min(m_rows, kSeamMaxCells);
    m_columns = std::min(m_columns, kSeamMaxCells);
    m_cellWidth = overlapWidth / m_columns;
    m_cellHeight = overlapHeight / m_rows;
    // One sample per pixel of cell area up to 400; an unstretched cell of about 8 x 16 pixels gets
    // around 130.
    m_samplesPerCell = static_cast<int32_t>(std::min(m_cellWidth * m_cellHeight, 400.0));

    if (m_rows < 2 || m_columns < 2) {
        // The full grid keeps GetBandAt usable: it needs a step count and a cell size, and every
        // step then holds the same default band.
        m_rows = m_columns = kSeamMaxCells;
        m_cellWidth = overlapWidth / kSeamMaxCells;
        m_cellHeight = overlapHeight / kSeamMaxCells;
        SetDefaultBand();
        if (!quiet && error) error->AddErrorFormatted(10226, imageName, neighbourName);
        return ESetUp::TooSmall;
    }
    return ESetUp::Ready;
}

void CSeamSearch::SetDefaultBand()
{
    // Codes 1 and 8 keep 0 to 12. For code 2 a width of 100 gives 87 to 99; a width below 13 gives
    // a negative lower limit, which GetBandAt raises to 0.
    double lower = 0;
    double upper = 12;
    if (m_direction == 2) {
        lower = m_imageWidth - 13;
        upper = m_imageWidth - 1;
    } else if (m_direction == 4) {
        lower = m_imageHeight - 13;
        upper = m_imageHeight - 1;
    }
    m_lowerLimits.fill(lower);
    m_upperLimits.fill(upper);
}

void CSeamSearch::FindValidRange(const SeamGrid& d)
{
    const int32_t steps = GetSteps();
    const int32_t across = GetAcross();
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t s = 0; s < steps; ++s)
        for (int32_t a = 0; a < across; ++a)
            if (At(d, s, a) != kSeamNoData) {
                if (first < 0) first = s;
                last = s;
                break;
            }
    if (first >= last) {
        first = 0;
        last = steps - 1;
    }
    m_firstValidStep = first;
    m_lastValidStep = last;
}

void CSeamSearch::FindPath(const SeamGrid& d, SeamPath& path) const
{
    const int32_t steps = GetSteps();
    const int32_t across = GetAcross();
    path.fill(0);
    if (steps <= 0 || across <= 0) return;

    // Dynamic programming: cost holds the cheapest sum that reaches a cell, offset the way back to
    // its predecessor. Rows are always 80 wide, whatever the grid size.
    std::vector<double> cost(size_t(kSeamMaxCells) * kSeamMaxCells, kHalfLargestDouble);
    std::vector<int32_t> offset(size_t(kSeamMaxCells) * kSeamMaxCells, 0);
    auto c = [&](int32_t s, int32_t a) -> double& { return cost[size_t(s) * kSeamMaxCells + a]; };
    auto k = [&](int32_t s, int32_t a) -> int32_t& { return offset[size_t(s) * kSeamMaxCells + a]; };

    const bool longSeam = steps >= kLongSeamSteps;
    for (int32_t a = 0; a < across; ++a) c(0, a) = At(d, 0, a);
    for (int32_t s = 1; s < steps; ++s)
        for (int32_t a = 0; a < across; ++a)
            for (int32_t o = std::max(-a, -kMaxOffset); o <= std::min(kMaxOffset, across - 1 - a); ++o) {
                // In a long seam the step after the first valid one starts from a flat 100 for
                // every predecessor, so the steps before it have no say in the path.
                double candidate = longSeam && s - 1 == m_firstValidStep ? 100.0 : c(s - 1, a + o);
                // Every cell crossed at this step counts, the path's own cell included.
                for (int32_t l = std::min(0, o); l <= std::max(0, o); ++l) candidate += At(d, s, a + l);
                candidate += StepPenalty(s, o);
                // The strict comparison keeps the smallest offset among equal costs.
                if (candidate < c(s, a)) {
                    c(s, a) = candidate;
                    k(s, a) = o;
                }
            }

    int32_t first = 0;
    int32_t last = steps - 1;
    if (longSeam) {
        first = std::clamp(m_firstValidStep + 1, 0, steps - 1);
        last = std::clamp(m_lastValidStep - 1, 0, steps - 1);
    }
    // With only two valid steps, 10 and 11, the trimmed range would be 11 to 10; it becomes the
    // single step 10.
    if (first > last) first = last;

    double best = kHalfLargestDouble;
    for (int32_t a = 0; a < across; ++a)
        if (c(last, a) < best) {
            best = c(last, a);
            path[last] = a;
        }
    // Walks back from the cheapest end cell. The stored offsets were limited to the grid, so each
    // position stays inside it.
    for (int32_t s = last - 1; s >= first; --s) path[s] = path[s + 1] + k(s + 1, path[s + 1]);
    // Steps outside the traced range take the position of its nearest end.
    for (int32_t s = 0; s < first; ++s) path[s] = path[first];
    for (int32_t s = last + 1; s < steps; ++s) path[s] = path[last];
}

} // namespace Vantor
