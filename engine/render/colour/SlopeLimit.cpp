#include "engine/render/colour/SlopeLimit.h"

#include <cmath>
#include <vector>

namespace Vantor {

namespace {

// Slope d takes what it can of the excess within [lower, upper]: all of it when it fits, else it
// moves to the bound on the excess's side. False when it took nothing (at its bound, or undefined).
bool TakeExcess(double& d, double lower, double upper, double& excess)
{
    const double room = excess >= 0 ? upper - d : lower - d;
    if (!std::isfinite(room)) return false;
    if (excess >= 0 ? excess <= room : excess >= room) {
        d += excess;
        excess = 0;
        return true;
    }
    if (room == 0) return false;
    d += room;
    excess -= room;
    return true;
}

} // namespace

void LimitSlopes(std::span<float> values, std::span<const float> lower, std::span<const float> upper, int32_t mode)
{
    const size_t n = values.size();
    if (n < 2 || lower.size() < n || upper.size() < n) return;
    bool anyRise = false;
    for (size_t k = 1; k < n && !anyRise; ++k) anyRise = values[k] != 0 && !std::isnan(values[k]);
    if (!anyRise) return;

    std::vector<double> original(n);
    original[0] = values[0];
    for (size_t k = 1; k < n; ++k) original[k] = static_cast<double>(values[k]) - values[k - 1];
    std::vector<double> d = original;
    const auto lo = [&](size_t k) { return static_cast<double>(lower[k - 1]); };
    const auto hi = [&](size_t k) { return static_cast<double>(upper[k - 1]); };

    size_t k = 2; // the first slope is never tested
    while (k < n) {
        const bool below = d[k] < lo(k);
        if (!below && !(d[k] > hi(k))) {
            ++k;
            continue;
        }
        const size_t runStart = k;
        double excess = 0;
        for (; k < n && (below ? d[k] < lo(k) : d[k] > hi(k)); ++k) {
            const double bound = below ? lo(k) : hi(k);
            excess += d[k] - bound;
            d[k] = bound;
        }
        const size_t runEnd = k;

        double half = excess / 2;
        const double rest = excess - half;
        for (size_t i = runStart - 1; i >= 1 && half != 0; --i) TakeExcess(d[i], lo(i), hi(i), half);
        excess = half + rest;

        size_t resume = runEnd;
        size_t i = runEnd;
        for (; i < n && excess != 0; ++i) {
            if (TakeExcess(d[i], lo(i), hi(i), excess)) resume = i + 1;
        }
        if (excess != 0) {
            if (mode == kSlopeExcessFromTop) {
                for (size_t j = n - 1; j >= 1 && excess != 0; --j) TakeExcess(d[j], lo(j), hi(j), excess);
            }
            resume = n;
        }
        k = resume;
    }

    // Rebuilt from the changes of the slopes, so that an undefined entry stays undefined without
    // making every entry above it undefined.
    double shift = 0;
    for (size_t j = 1; j < n; ++j) {
        if (std::isfinite(original[j])) shift += d[j] - original[j];
        if (shift != 0) values[j] = static_cast<float>(values[j] + shift);
    }
}

} // namespace Vantor
