/*
 * Works on a lookup table from input level to output value, held in storage that the caller
 * supplies through Attach. NaN marks an entry with no value, and first, end and the quantiles are
 * positions in the table that travel with it. Compose chains two curves into a measured one; the
 * shaping methods then replace its weak ends by a power curve or hold it near one, and Clamp
 * brings the values into the table's range.
 */
#include "engine/render/colour/ChannelCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantor {

namespace {

constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();

// i^gamma of a power curve through the origin: 0 at 0 whatever the exponent.
double PowerThroughOrigin(uint32_t i, double gamma)
{
    return i == 0 ? 0.0 : std::pow(static_cast<double>(i), gamma);
}

} // namespace

// The storage is neither copied nor filled, so it must outlive its use here and needs Reset or
// another filling call. Null storage gives a count of 0, which makes the loops over the table do
// nothing.
void CChannelCurve::Attach(float* storage, uint32_t entries)
{
    table = storage;
    count = storage ? entries : 0;
    bound = true;
}

void CChannelCurve::Reset()
{
    state = ECurveState::Void;
    ready = false;
    std::fill_n(table, count, kUndefined);
    first = 0;
    end = 0;
    std::fill_n(quantile, kCurveQuantileCount, 0u);
}

void CChannelCurve::SetIdentity()
{
    ready = true;
    state = ECurveState::Shaped;
    for (uint32_t i = 0; i < count; ++i) table[i] = static_cast<float>(i);
    first = 0;
    end = count;
    // Slots from the upper one on get count, so ShapeToGamma finds no tail to replace by the pure
    // model.
    for (uint32_t s = 0; s < kCurveQuantileCount; ++s) quantile[s] = s < kUpperQuantileSlot ? 0 : count;
}

void CChannelCurve::Clamp()
{
    const float top = count ? static_cast<float>(count - 1) : 0.0f;
    for (float& entry : Table()) {
        // NaN fails both comparisons and stays undefined. In a table of 256 entries, 260 becomes
        // 255.
        if (entry < 0) entry = 0;
        else if (entry > top) entry = top;
    }
    ready = true;
}

void CChannelCurve::CopyFrom(const CChannelCurve& other)
{
    if (!bound) return;
    state = other.state;
    // Only the common length is copied; entries beyond it keep their old values, and ready is not
    // touched.
    std::copy_n(other.table, std::min(count, other.count), table);
    first = other.first;
    end = other.end;
    std::copy_n(other.quantile, kCurveQuantileCount, quantile);
}

// Entry j becomes outer(inner(j)), with linear interpolation in the outer table. The valid range
// starts as the inner curve's and can only shrink.
void CChannelCurve::Compose(const CChannelCurve& inner, const CChannelCurve& outer)
{
    if (count == 0) return;
    // An empty outer table has no last entry: outer.count - 1 would wrap round.
    if (outer.count == 0) {
        Reset();
        return;
    }
    first = inner.first;
    end = inner.end;
    std::copy_n(inner.quantile, kCurveQuantileCount, quantile);
    float outerQuantile[kCurveQuantileCount];
    for (uint32_t s = 0; s < kCurveQuantileCount; ++s) outerQuantile[s] = static_cast<float>(outer.quantile[s]);
    const float outerEnd = static_cast<float>(outer.end);
    const uint32_t outerLast = outer.count - 1;
    const float* lookup = outer.table;

    const uint32_t stop = std::min({inner.end, inner.count, count});
    for (uint32_t j = first; j < stop; ++j) {
        const float v = inner.table[j];
        // The first value past the outer curve's end closes the range here. NaN does not trigger
        // this and is handled below.
        if (v > outerEnd) {
            end = j;
            break;
        }
        for (uint32_t s = 0; s < kCurveQuantileCount; ++s) {
            // A quantile moves down to the first j whose value passes the outer quantile: with
            // inner values 2j and an outer quantile of 100, an inner quantile of 80 becomes 51.
            if (outerQuantile[s] < v && quantile[s] > j) quantile[s] = j;
        }
        if (std::isnan(v)) {
            table[j] = kUndefined;
            continue;
        }
        if (v <= 0) {
            table[j] = lookup[0];
            continue;
        }
        if (v >= static_cast<float>(outerLast)) {
            table[j] = lookup[outerLast];
            continue;
        }
        const uint32_t k = static_cast<uint32_t>(v); // k < outerLast here, so k + 1 is inside
        const float r = v - static_cast<float>(k);
        table[j] = lookup[k];
        // With 20 and 24 as neighbours, v = 10.25 gives 21. A whole v skips the upper neighbour,
        // whose NaN would otherwise spoil the result.
        if (r != 0) {
            if (j == count - 1) table[j] = lookup[k + 1];
            else table[j] = lookup[k] + r * (lookup[k + 1] - lookup[k]);
        }
    }
    state = ECurveState::Measured;
}

void CChannelCurve::ExtendHead(double gamma)
{
    gamma = DefinedOrOne(gamma);
    const uint32_t f = first;
    if (f == 0 || f >= count) return;
    // The scale makes the power curve meet the first measured entry: with exponent 1, first 10 and
    // value 20 it is 2, so entry 5 becomes 10.
    const double scale = table[f] / std::pow(static_cast<double>(f), gamma);
    for (uint32_t i = 0; i < f; ++i) table[i] = static_cast<float>(scale * PowerThroughOrigin(i, gamma));
}

void CChannelCurve::ShapeToGamma(double gamma, double gain)
{
    gamma = DefinedOrOne(gamma);
    gain = DefinedOrOne(gain);
    ExtendHead(gamma);

    const uint32_t h = std::min(quantile[kMedianQuantileSlot], count);
    const uint32_t t = std::min(quantile[kUpperQuantileSlot], count);
    bool monotone = true;
    for (uint32_t i = h; i < t; ++i) {
        // The weight of the model rises from 0 at h towards 1 at t, so the curve leaves the
        // measured part without a jump: for 100 and 200, entry 150 is half of each. If h is not
        // below t, the loop and its division are skipped.
        const float u = static_cast<float>(i - h) / static_cast<float>(t - h);
        const float model = static_cast<float>(gain * PowerThroughOrigin(i, gamma));
        table[i] = u * model + (1 - u) * table[i];
        if (i >= 1 && table[i] < table[i - 1]) monotone = false;
    }
    for (uint32_t i = t; i < count; ++i) table[i] = static_cast<float>(gain * PowerThroughOrigin(i, gamma));
    if (!monotone) {
        // A running maximum over the whole table: 50, 48, 49 becomes 50, 50, 50.
        for (uint32_t i = 1; i < count; ++i) {
            if (table[i] < table[i - 1]) table[i] = table[i - 1];
        }
    }
    state = ECurveState::Shaped;
}

void CChannelCurve::LimitToGammaBand(double gamma, double gain, uint32_t halfWidth)
{
    gamma = DefinedOrOne(gamma);
    gain = DefinedOrOne(gain);
    if (count == 0) return;
    const float top = static_cast<float>(count - 1);
    const float b = static_cast<float>(halfWidth);
    for (uint32_t i = 0; i < count; ++i) {
        const float m = static_cast<float>(gain * PowerThroughOrigin(i, gamma));
        const float v = table[i];
        // NaN is sent to this branch because it would fail the lower test. It takes the upper edge
        // of the band: for a model of 100 and a half width of 10, NaN and 120 give 110, 85 gives
        // 90, and 105 stays.
        if (std::isnan(v) || v >= m) {
            if (std::isnan(v) || v > m + b) table[i] = std::min(m + b, top);
        } else if (v < m - b) {
            table[i] = std::min(m - b, top);
        }
    }
}

} // namespace Vantor
