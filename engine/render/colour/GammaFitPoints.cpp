/*
 * Turns a range of a curve table into weighted fit points and measures how far the model gain ×
 * x^gamma lies from them. BuildFitPoints drops undefined and zero-weight entries, scales and
 * optionally bins the rest, then smooths y. Both GammaModelError overloads end in
 * WeightedModelError, one over such points, the other straight over a table.
 */
#include "engine/render/colour/GammaFitPoints.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr int kSmoothingPasses = 4;

template <class Weight>
double WeightedModelError(size_t first, size_t end, const float* x, const float* y, double gamma, double gain,
                          const Weight* weights)
{
    double errors = 0;
    double total = 0;
    for (size_t i = first; i < end; ++i) {
        // An undefined y must be skipped before either sum, since one NaN would make the whole
        // error NaN.
        if (std::isnan(y[i])) continue;
        // A null x array means that the index itself is x, as for a raw curve table.
        const double at = x ? static_cast<double>(x[i]) : static_cast<double>(i);
        const double w = weights ? static_cast<double>(weights[i]) : 1.0;
        const double difference = y[i] - gain * std::pow(at, gamma);
        errors += difference * difference * w;
        total += w;
    }
    return total > 0 ? errors / total : std::nan("");
}

} // namespace

double FitPointUnit(uint32_t end)
{
    return end <= 256 ? 25.6 : 6553.6;
}

void SmoothFitValues(std::span<float> values)
{
    // The shift keeps the plain sum of the values, which the altered end weights would otherwise
    // change, by spreading the difference over the n - 4 inner entries. For 0, 0, 10, 0, 0 it is
    // 2, giving 0, 2, 6, 2, 0. The first and last values never move.
    const size_t n = values.size();
    if (n <= 4) return;
    // The pass reads from this copy because values is overwritten as it goes.
    std::vector<double> v(values.begin(), values.end());
    const double shift = (3 * (v[1] + v[n - 2]) - 4 * (v[0] + v[n - 1]) + v[2] + v[n - 3]) / (10.0 * (n - 4));
    values[1] = static_cast<float>((3 * v[0] + 4 * v[1] + 2 * v[2] + v[3]) / 10);
    values[n - 2] = static_cast<float>((3 * v[n - 1] + 4 * v[n - 2] + 2 * v[n - 3] + v[n - 4]) / 10);
    for (size_t i = 2; i + 2 < n; ++i) {
        values[i] = static_cast<float>((v[i - 2] + 2 * v[i - 1] + 4 * v[i] + 2 * v[i + 1] + v[i + 2]) / 10 + shift);
    }
}

CFitPoints BuildFitPoints(uint32_t first, uint32_t end, uint32_t bins, std::span<const float> table,
                          std::span<const uint32_t> histogram, double unit)
{
    CFitPoints points;
    const bool weighted = !histogram.empty();
    size_t stop = std::min<size_t>(end, table.size());
    if (weighted) stop = std::min(stop, histogram.size());
    const auto add = [&](double x, double y, double w) {
        points.x.push_back(static_cast<float>(x / unit));
        points.y.push_back(static_cast<float>(y / unit));
        points.weight.push_back(static_cast<float>(w));
    };

    // The width comes from end, not from end - first: 256 entries in 16 bins give 16, in 256 bins
    // give 1, and 0 bins give end.
    const uint32_t width = std::max<uint32_t>(1, bins ? (end + bins - 1) / bins : end);
    if (width < 2) {
        for (size_t x = first; x < stop; ++x) {
            const double w = weighted ? histogram[x] : 1.0;
            if (!std::isnan(table[x]) && w != 0) add(static_cast<double>(x), table[x], w);
        }
    } else {
        double sumWY = 0;
        double sumWX = 0;
        double sumW = 0;
        for (size_t x = first; x < stop; ++x) {
            const double w = weighted ? histogram[x] : 1.0;
            if (!std::isnan(table[x]) && w != 0) {
                sumWY += w * table[x];
                sumWX += w * static_cast<double>(x);
                sumW += w;
            }
            // Tested outside the weight check so that a bin also closes on a skipped entry. With
            // width 16 from entry 0 the bins are 0 to 16, 17 to 32 and so on, the last being 241
            // to 255.
            if ((x != 0 && x % width == 0) || x + 1 == stop) {
                if (sumW > 0) add(sumWX / sumW, sumWY / sumW, sumW);
                sumWY = sumWX = sumW = 0;
            }
        }
    }
    for (int pass = 0; pass < kSmoothingPasses; ++pass) SmoothFitValues(points.y);
    return points;
}

double GammaModelError(const CFitPoints& points, double gamma, double gain)
{
    return WeightedModelError(0, points.Size(), points.x.data(), points.y.data(), gamma, gain, points.weight.data());
}

// Here gain is in table units and the error in squared table levels, so neither compares directly
// with those of scaled fit points.
double GammaModelError(uint32_t first, uint32_t end, std::span<const float> table, double gamma, double gain,
                       std::span<const uint32_t> histogram)
{
    size_t stop = std::min<size_t>(end, table.size());
    if (!histogram.empty()) stop = std::min(stop, histogram.size());
    return WeightedModelError<uint32_t>(first, stop, nullptr, table.data(), gamma, gain,
                                        histogram.empty() ? nullptr : histogram.data());
}

} // namespace Vantor
