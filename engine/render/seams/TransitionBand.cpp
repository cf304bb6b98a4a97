// The transition band along a seam: mean differences smoothed along the path, the width grid
// from deviation, mean difference, texture direction and blending factor, the band grown from
// it, and the band of one pixel row or column.
#include "engine/render/seams/SeamSearch.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

// Base widths by deviation class (rows) and mean-difference class (columns).
constexpr int8_t kBaseWidth[20][16] = {
    {4, 5, 7, 11, 13, 15, 15, 17, 18, 20, 23, 24, 29, 31, 34, 35},
    {4, 4, 6, 10, 12, 14, 15, 17, 18, 20, 22, 25, 28, 30, 33, 34},
    {3, 3, 5, 9, 10, 12, 13, 15, 17, 18, 20, 23, 26, 28, 31, 32},
    {2, 3, 4, 8, 10, 11, 12, 14, 16, 17, 19, 22, 25, 27, 30, 31},
    {1, 2, 2, 7, 8, 10, 10, 12, 14, 16, 18, 20, 23, 25, 27, 28},
    {1, 1, 2, 6, 7, 9, 10, 12, 13, 15, 17, 19, 22, 24, 26, 27},
    {0, 1, 2, 5, 6, 8, 8, 10, 11, 13, 15, 17, 20, 22, 24, 25},
    {0, 0, 1, 3, 4, 6, 6, 8, 9, 11, 13, 15, 18, 19, 21, 22},
    {0, 0, 0, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 17, 19, 20},
    {0, 0, 0, 1, 2, 3, 3, 5, 6, 7, 9, 11, 12, 14, 16, 17},
    {0, 0, 0, 0, 1, 2, 2, 3, 4, 6, 7, 8, 10, 12, 14, 15},
    {0, 0, 0, 0, 0, 1, 2, 2, 3, 3, 5, 6, 7, 9, 11, 12},
    {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 6, 7, 9, 10},
    {0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 3, 3, 4, 5, 7, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 3, 4},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The number of thresholds 500, 1000, 2000, 3000, ... not above the value, at most maxClass.
int32_t ClassOf(double value, int32_t maxClass)
{
    // A value of 2300 passes 500, 1000 and 2000 and is class 3. One more threshold is tested than
    // there are classes above 0, so the final minimum is what keeps the table index in range.
    int32_t count = 0;
    for (int32_t t = 0; t <= maxClass; ++t) {
        const double threshold = t == 0 ? 500.0 : 1000.0 * t;
        if (threshold <= value) ++count;
    }
    return std::min(count, maxClass);
}

double PathClassValue(double spectralRatio, double deviation)
{
    // Only a strongly directed spectrum adds width; a NaN ratio also ends here.
    if (!(spectralRatio > 6.0)) return 0.0;
    constexpr double kThresholds[4] = {0, 2500, 5000, 8000};
    // Finds the first threshold above the deviation. A deviation of 6000 stops at 8000 with k = 3
    // and yields 6; below 2500 the result is 0, from 8000 on it is 9.
    int32_t k = 4;
    for (int32_t i = 0; i < 4; ++i)
        if (kThresholds[i] > deviation) {
            k = i;
            break;
        }
    return 3.0 * std::max(k - 1, 0);
}

} // namespace

int32_t CSeamSearch::GetFFTSize(double cellExtent)
{
    int32_t n = 2;
    if (cellExtent >= 4) {
        n = 4;
        while (n < 512 && n * 2 <= cellExtent) n *= 2;
    }
    // The loop leaves the largest power of two not above the extent, at most 512. It is doubled
    // when it covers less than two thirds: 90 pixels keep 64, 100 pixels get 128, and 800 pixels
    // get 1024.
    if (n / cellExtent < 0.6667) n *= 2;
    return n;
}

void CSeamSearch::SmoothMeanDifferenceAlongPath(SeamGrid& m, const SeamPath& path) const
{
    const int32_t steps = GetSteps();
    // Results are collected apart so that each average reads unsmoothed neighbours. Only path
    // cells are written back; the rest of the grid keeps its raw values.
    std::array<double, kSeamMaxCells> smoothed{};
    for (int32_t s = 0; s < steps; ++s) {
        const double c = At(m, s, path[s]);
        // At either end the missing neighbour is the step itself, which then counts twice.
        const int32_t ps = std::max(s - 1, 0);
        const int32_t ns = std::min(s + 1, steps - 1);
        const double p = At(m, ps, path[ps]);
        const double n = At(m, ns, path[ns]);
        // A neighbour without data is replaced by the cell's own value, so the marker never enters
        // an average: 900 with no predecessor and a successor of 1500 gives 1100. A path cell
        // without data stays marked.
        smoothed[s] = c == kSeamNoData ? kSeamNoData
                                       : (c + (p == kSeamNoData ? c : p) + (n == kSeamNoData ? c : n)) / 3.0;
    }
    for (int32_t s = 0; s < steps; ++s) At(m, s, path[s]) = smoothed[s];
}

// Works in two passes, first a class for every cell, then its width. It expects the mean
// differences to be smoothed along the path already, since the path cell's value is used for the
// whole step.
void CSeamSearch::ComputeWidthGrid(std::span<const double> spectralRatios, SeamGrid& w, double blending,
                                   const SeamGrid& d, const SeamGrid& m, const SeamPath& path) const
{
    const int32_t steps = GetSteps();
    const int32_t across = GetAcross();
    SeamGrid classes{};
    for (int32_t s = 0; s < steps; ++s) {
        const int32_t p = path[s];
        const double dp = At(d, s, p);
        const double mp = At(m, s, p);
        // Steps beyond the given ratios count as undirected and get path class 0.
        const double ratio = s < int32_t(spectralRatios.size()) ? spectralRatios[s] : 1.0;
        const double pathClass = PathClassValue(ratio, dp);
        At(classes, s, p) = pathClass;
        // Away from the path on each side the class can only fall: path class, then 0, then -35.
        for (int32_t direction : {1, -1}) {
            double v = pathClass;
            for (int32_t c = p + direction; c >= 0 && c < across; c += direction) {
                const int32_t c1 = c - direction;
                // The cell two places nearer the path, but never past it; right beside the path
                // both comparisons use the path cell.
                const int32_t c2 = direction > 0 ? std::max(c - 2, p) : std::min(c + 2, p);
                const double dc = At(d, s, c);
                const double prev1 = At(d, s, c1);
                const double prev2 = At(d, s, c2);
                // A fall in deviation of more than 2500 against one of the two nearer cells ends
                // the extra width for the rest of this side.
                if ((dc - prev1 < -2500 || dc - prev2 < -2500) && v > 0) v = 0;
                const double jump = std::fabs(At(m, s, c) - mp);
                // A jump in mean difference marks a barrier. Nothing raises v again, so every cell
                // farther out gets -35 too. The largest base width is 35, so at neutral blending
                // such cells have no width left.
                if ((jump > 1500 && dc - prev1 > 4000 && dc > 8000) || jump > 8000) v = -35;
                At(classes, s, c) = v;
            }
        }
    }
    for (int32_t s = 0; s < steps; ++s) {
        const double mp = At(m, s, path[s]);
        for (int32_t a = 0; a < across; ++a)
            At(w, s, a) = GetCellWidth(blending, At(classes, s, a), At(d, s, a), mp, steps, across);
    }
}

double CSeamSearch::GetCellWidth(double blending, double classValue, double deviation, double meanDifference,
                                 int32_t steps, int32_t across) const
{
    // A blending of 0.4 is neutral. At 1 the term is half the cells across plus 35, so 45 for 20
    // cells. At 0.01 and below it is -44, which cancels the largest base (35) plus the largest
    // path class (9), leaving GrowBand nothing to grow.
    double b = 0;
    if (blending > 0.4)
        b = std::pow((blending - 0.4) / 0.6, 1.5) * (across / 2.0 + 35.0);
    else if (blending < 0.4)
        b = -44.0 * std::pow(std::min((0.4 - blending) / 0.39, 1.0), 1.5);
    if (deviation == kSeamNoData) return 0;
    const double base = kBaseWidth[ClassOf(deviation, 19)][ClassOf(meanDifference, 15)];
    // The width is in grid cells, scaled to an edge of 60 steps: with 30 steps and a ratio of 2
    // the factor is 1, and a base of 10 at neutral blending gives 20 cells.
    return (base + classValue + b) * 2.0 * (steps * m_ratio / 60.0);
}

// Grows the band cell by cell around the path, turns it into pixels, then repairs, limits and
// smooths it over the steps. Path, width grid and valid range must be ready before the call.
void CSeamSearch::GrowBand(const SeamGrid& w, const SeamPath& path)
{
    const int32_t steps = GetSteps();
    const int32_t across = GetAcross();
    const double cell = GetCellAcross();
    const double origin = GetOriginAcross();
    if (steps <= 0 || across <= 0) return;

    for (int32_t s = 0; s < steps; ++s) {
        const int32_t p = path[s];
        int32_t lowerEdge = p;
        int32_t upperEdge = p;
        int32_t nl = 0;
        int32_t nr = 0;
        bool lowerOpen = true;
        bool upperOpen = true;
        for (;;) {
            // A path on the outermost cell starts with that side open and may step one cell
            // outside before it closes, hence the clamped reads.
            const double wl = At(w, s, std::max(lowerEdge, 0));
            const double wr = At(w, s, std::min(upperEdge, across - 1));
            // The side whose edge cell asks for more width grows, the lower one on a tie. A closed
            // side passes its turn to the other, and growth ends when both are closed.
            bool upper = wl < wr;
            if (upper ? !upperOpen : !lowerOpen) upper = !upper;
            if (upper ? !upperOpen : !lowerOpen) break;
            const double value = upper ? wr : wl;
            // Adding 0.99 rounds nearly all fractions up: a width of 3.2 lets the band grow by 4
            // cells in total. Zero or negative widths stop at once.
            if (static_cast<int32_t>(value + 0.99) <= nl + nr) break;
            if (upper) {
                ++nr;
                ++upperEdge;
            } else {
                ++nl;
                --lowerEdge;
            }
            if (lowerEdge <= 0) lowerOpen = false;
            if (upperEdge >= across - 1) upperOpen = false;
        }
        // A grown side ends one pixel inside the outer cell's near boundary; one that did not grow
        // stays at the path cell's centre. With p = 10, cells of 8 pixels and origin 100, three
        // cells up give 203 and two cells down give 173.
        m_upperLimits[s] = (p + 0.5 + std::max(nr - 0.5, 0.0)) * cell + origin - (nr > 0 ? 1 : 0);
        m_lowerLimits[s] = (p + 0.5 - std::max(nl - 0.5, 0.0)) * cell + origin + (nl > 0 ? 1 : 0);
    }

    // Steps outside the valid range copy the nearest trusted step.
    const bool longSeam = steps >= 60;
    // Long seams also distrust the first and last valid steps, as FindPath does. With valid steps
    // 4 to 70 of 80, steps 0 to 4 copy step 5 and steps 70 to 79 copy step 69.
    const int32_t lastSource = std::clamp(longSeam ? m_lastValidStep - 1 : m_lastValidStep, 0, steps - 1);
    const int32_t firstSource = std::clamp(longSeam ? m_firstValidStep + 1 : m_firstValidStep, 0, steps - 1);
    for (int32_t s = 0; s < steps; ++s) {
        const bool after = longSeam ? s >= m_lastValidStep : s > m_lastValidStep;
        const bool before = longSeam ? s <= m_firstValidStep : s < m_firstValidStep;
        const int32_t source = after ? lastSource : before ? firstSource : s;
        if (source == s) continue;
        m_lowerLimits[s] = m_lowerLimits[source];
        m_upperLimits[s] = m_upperLimits[source];
    }

    // Limits may open by at most five cells per step. Both passes only narrow the band, and the
    // backward one is needed so that a narrow step also holds back the steps before it.
    const double delta = 5.0 * cell;
    for (int32_t s = 1; s < steps; ++s) {
        m_lowerLimits[s] = std::max(m_lowerLimits[s], m_lowerLimits[s - 1] - delta);
        m_upperLimits[s] = std::min(m_upperLimits[s], m_upperLimits[s - 1] + delta);
    }
    for (int32_t s = steps - 2; s >= 0; --s) {
        m_lowerLimits[s] = std::max(m_lowerLimits[s], m_lowerLimits[s + 1] - delta);
        m_upperLimits[s] = std::min(m_upperLimits[s], m_upperLimits[s + 1] + delta);
    }

    SmoothBandLimits(std::span(m_lowerLimits.data(), size_t(steps)), true);
    SmoothBandLimits(std::span(m_upperLimits.data(), size_t(steps)), false);

    // At least 12 pixels around the path cell's centre, inside the image.
    const double last = GetImageAcross() - 1;
    for (int32_t s = 0; s < steps; ++s) {
        // Comes last because the slope limit and the smoothing may have narrowed the band or moved
        // it off the path. A centre of 184 forces at least 178 to 190. The inner maximum keeps the
        // clamp's bounds in order for an image without extent.
        const double centre = (path[s] + 0.5) * cell + origin;
        m_lowerLimits[s] = std::clamp(std::min(m_lowerLimits[s], centre - 6), 0.0, std::max(last, 0.0));
        m_upperLimits[s] = std::clamp(std::max(m_upperLimits[s], centre + 6), 0.0, std::max(last, 0.0));
    }
}

void SmoothBandLimits(std::span<double> values, bool lowerLimits)
{
    const size_t n = values.size();
    if (n < 3) return;
    // Smoothing reads this copy, so a changed value does not feed into the next one.
    std::array<double, kSeamMaxCells> old{};
    const size_t count = std::min(n, old.size());
    std::copy_n(values.begin(), count, old.begin());
    values[0] = (3 * old[0] + old[1]) / 4;
    values[count - 1] = (old[count - 2] + 3 * old[count - 1]) / 4;
    for (size_t k = 1; k + 1 < count; ++k) {
        const double t = (old[k - 1] + 2 * old[k] + old[k + 1]) / 4;
        // Lower limits 20, 10, 20 become 15 in the middle, while 10, 20, 10 keep their 20, since
        // 15 would widen the band.
        if (lowerLimits ? t >= old[k] : t < old[k]) values[k] = t;
    }
}

void CSeamSearch::GetBandAt(int32_t i, int32_t& lower, int32_t& upper) const
{
    const int32_t steps = std::max(GetSteps(), 1);
    const double e = GetCellAlong();
    // Half a cell is added so that l is a whole number at step centres: the centre of step j gives
    // j + 1, hence k0 = j and exactly that step's limits. Without a cell size l is 0 and the first
    // step answers.
    const double l = e > 0 ? (i + static_cast<int32_t>(e * 0.5 + 0.5) - GetOriginAlong()) / e : 0.0;
    const int32_t k = std::clamp(static_cast<int32_t>(l), 0, steps - 1);
    const int32_t k0 = std::clamp(static_cast<int32_t>(l - 1), 0, steps - 1);
    double lo = m_lowerLimits[0];
    double up = m_upperLimits[0];
    // Before the centre of the first step there is nothing to blend with. Past the centre of the
    // last one k and k0 are the same step, so the weight has no effect.
    if (k != 0) {
        // A sine ramp from 0 to 1 between two step centres, flat at both ends so that the band
        // edge has no kinks. With 16-pixel cells and origin 0, pixel 32 gives l = 2.5 and a weight
        // of 0.5 between steps 1 and 2.
        const double w = (std::sin((l - k) * 3.1415926536 - 1.5707963268) + 1) / 2;
        lo = m_lowerLimits[k0] + w * (m_lowerLimits[k] - m_lowerLimits[k0]);
        up = m_upperLimits[k0] + w * (m_upperLimits[k] - m_upperLimits[k0]);
    }
    lower = std::max(static_cast<int32_t>(lo + 0.5), 0);
    upper = std::min(static_cast<int32_t>(up + 0.5), GetImageAcross() - 1);
}

} // namespace Vantor
