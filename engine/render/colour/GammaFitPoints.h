// The points to which the gamma model gain × x^gamma is fitted, and its weighted error.
//
// Fit points are in units in which a full value range is 10: value / 256 × 10 for 8-bit curves,
// value / 65536 × 10 for 16-bit ones. A curve counts as 8-bit when its measured range ends at 256
// or below. The first curve of a fit decides the unit for both, so that the model and its inverse
// are fitted in one unit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Vantor {

struct CFitPoints {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> weight; // pixel counts

    size_t Size() const { return x.size(); }
};

// The unit of fit points for a curve whose measured range ends at end: 25.6 up to 256, else 6553.6.
double FitPointUnit(uint32_t end);

// Points of table over [first, end) (end limited to the table and to a given histogram), values
// divided by unit: with a
// bin width ceil(end / bins) below 2 one point per defined entry of non-zero weight, otherwise one
// point per bin of bin width (closing after each multiple of the width and after end - 1) at the
// weighted means of x and y. Weights are the histogram's counts, 1 without one (empty span). The y
// values are then smoothed four times over.
CFitPoints BuildFitPoints(uint32_t first, uint32_t end, uint32_t bins, std::span<const float> table,
                          std::span<const uint32_t> histogram, double unit);

// Weighted mean of (y - gain × x^gamma)^2 over the points with a defined y; NaN when they carry no
// weight.
double GammaModelError(const CFitPoints& points, double gamma, double gain);
// The same over the entries [first, end) of a curve table, x being the index, weighted by a
// histogram (1 per entry when it is empty); entries beyond the table or the histogram are left out.
double GammaModelError(uint32_t first, uint32_t end, std::span<const float> table, double gamma, double gain,
                       std::span<const uint32_t> histogram);

// One smoothing pass over the values (five-point weights with end corrections); fewer than five
// values stay as they are.
void SmoothFitValues(std::span<float> values);

} // namespace Vantor
