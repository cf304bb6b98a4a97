// Quantile functions of histograms, and the slots of a quantile function that give a channel
// curve's eleven quantile indices. CChannelCurve::MatchHistograms is built on them.
#pragma once

#include "engine/render/colour/ChannelCurve.h"

#include <array>
#include <cstdint>
#include <span>

namespace Vantor {

inline constexpr uint32_t kQuantileFunctionSize = 5000;

// Slots of a 5000-slot quantile function at the cumulative fractions of the curve quantiles
// (k × 5000 / d for the fraction k / d).
inline constexpr std::array<uint32_t, kCurveQuantileCount> kCurveQuantileFunctionSlots = {
    78, 156, 312, 625, 2500, 4843, 4921, 4960, 4980, 4990, 4995};

// Slot j of quantiles receives the bin in which the cumulative fraction j / quantiles.size() of the
// histogram's counts falls; every slot is written. All slots are 0 for an empty histogram.
void ComputeQuantileFunction(std::span<const uint32_t> histogram, std::span<uint32_t> quantiles);

} // namespace Vantor
