// Slope limiting of a curve against per-slope bounds, used by the colour curve finishing.
//
// values (n entries) are a start value and n - 1 slopes; slope k (values[k] - values[k - 1]) has
// the bounds lower[k - 1] and upper[k - 1]. Runs of slopes past one bound (the first slope is never
// tested) are set to that bound and the removed rise is handed half to the slopes before the run,
// nearest first, the rest to those after it, each slope taking what its bounds allow. Rise that
// cannot be placed before the end is, in kSlopeExcessFromTop, handed back from the top slope
// downward and, in kSlopeExcessDropped, lost. Nothing changes when no entry past the first is
// defined and non-zero, or when a bound array is shorter than values.
#pragma once

#include <cstdint>
#include <span>

namespace Vantor {

inline constexpr int32_t kSlopeExcessFromTop = 0;
inline constexpr int32_t kSlopeExcessDropped = 1;

void LimitSlopes(std::span<float> values, std::span<const float> lower, std::span<const float> upper, int32_t mode);

} // namespace Vantor
