/*
 * Builds a curve that maps source levels to target levels of equal rank. Both histograms become
 * quantile functions of the same length, and a source level's table entry is the mean of the
 * target levels in the slots it occupies. Levels without a slot are interpolated between their
 * neighbours.
 */
#include "engine/render/colour/HistogramMatching.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor {

void ComputeQuantileFunction(std::span<const uint32_t> histogram, std::span<uint32_t> quantiles)
{
    const size_t n = quantiles.size();
    uint64_t total = 0;
    for (uint32_t count : histogram) total += count;
    if (total == 0) {
        std::fill(quantiles.begin(), quantiles.end(), 0u);
        return;
    }
    const double scale = static_cast<double>(n) / static_cast<double>(total);
    uint64_t running = 0;
    size_t next = 0;
    uint32_t lastBin = 0;
    for (size_t i = 0; i < histogram.size() && next < n; ++i) {
        if (histogram[i] == 0) continue;
        running += histogram[i];
        // The 0.1 keeps a product just below a whole number from losing a slot. Counts 1 and 3
        // over 8 slots give bin 0 slots 0 and 1, and bin 1 slots 2 to 7. A bin with a tiny share
        // may get none.
        const size_t upto = std::min(n, static_cast<size_t>(std::trunc(static_cast<double>(running) * scale + 0.1)));
        for (; next < upto; ++next) quantiles[next] = static_cast<uint32_t>(i);
        lastBin = static_cast<uint32_t>(i);
    }
    // Rounding must not leave the top slots unwritten.
    for (; next < n; ++next) quantiles[next] = lastBin;
}

// A curve without entries stays as it is; histograms of another size than the curve reset it.
void CChannelCurve::MatchHistograms(std::span<const uint32_t> target, std::span<const uint32_t> source)
{
    if (count == 0) return;
    if (target.size() != count || source.size() != count) {
        Reset();
        return;
    }
    std::vector<uint32_t> qt(kQuantileFunctionSize);
    std::vector<uint32_t> qs(kQuantileFunctionSize);
    ComputeQuantileFunction(target, qt);
    ComputeQuantileFunction(source, qs);

    first = qs[0];
    end = first;
    size_t slot = 0;
    bool valued = false;
    uint32_t previous = 0; // the last index that received a value
    for (uint32_t x = first; x < count && slot < kQuantileFunctionSize; ++x) {
        double sum = 0;
        size_t taken = 0;
        // One forward pass over the slots is enough because qs never decreases.
        for (; slot < kQuantileFunctionSize && qs[slot] == x; ++slot, ++taken) sum += qt[slot];
        end = x + 1;
        if (taken == 0) continue;
        table[x] = static_cast<float>(sum / static_cast<double>(taken));
        if (valued && x - previous > 1) {
            const uint32_t gap = x - previous;
            for (uint32_t o = 1; o < gap; ++o) {
                // Linear between the two valued ends: with 20 at index 10 and 26 at 13, entry 12
                // becomes (2 × 26 + 20) / 3 = 24 and entry 11 becomes 22.
                table[x - o] = (static_cast<float>(gap - o) * table[x] + static_cast<float>(o) * table[previous]) /
                               static_cast<float>(gap);
            }
        }
        previous = x;
        valued = true;
    }
    for (uint32_t k = 0; k < kCurveQuantileCount; ++k) quantile[k] = qs[kCurveQuantileFunctionSlots[k]];
    state = ECurveState::Measured;
}

} // namespace Vantor
