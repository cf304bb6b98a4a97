// A channel curve over its own table storage, and a few ways to fill one, for the colour
// correction tests.
#pragma once

#include "engine/render/colour/ChannelCurve.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace Vantor::Testing {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct CCurveFixture {
    explicit CCurveFixture(uint32_t entries) : storage(entries)
    {
        curve.Attach(storage.data(), entries);
        curve.Reset();
    }
    CCurveFixture(const CCurveFixture&) = delete;
    CCurveFixture& operator=(const CCurveFixture&) = delete;

    std::vector<float> storage;
    CChannelCurve curve;
};

// Measured over [first, end) with table[i] = f(i); the quantile slots from `quantiles`.
inline void FillCurve(CChannelCurve& curve, uint32_t first, uint32_t end, const std::function<double(double)>& f,
                      std::initializer_list<uint32_t> quantiles = {})
{
    for (uint32_t i = first; i < end; ++i) curve.table[i] = static_cast<float>(f(i));
    curve.first = first;
    curve.end = end;
    uint32_t s = 0;
    for (uint32_t q : quantiles) curve.quantile[s++] = q;
    curve.state = ECurveState::Measured;
}

inline bool AllFinite(const CChannelCurve& curve)
{
    for (float v : curve.Table()) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

} // namespace Vantor::Testing
