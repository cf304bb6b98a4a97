#include "engine/alignment/PlacementDoubt.h"

namespace Vantor {

namespace {

// True when the value lies within the margin of either end of [low, high], or outside it; a range
// narrower than two margins is all border and is not judged.
bool OnBorder(double value, double low, double high)
{
    if (!(high - low > 2 * kRangeEdgeMargin)) return false;
    return value <= low + kRangeEdgeMargin || value >= high - kRangeEdgeMargin;
}

} // namespace

EPlacementDoubt JudgePlacement(const CPositionSearchParameters& parameters, const CDoublePoint& found,
                               double correlation)
{
    if (correlation == -1) return EPlacementDoubt::None;
    if (!(correlation >= kTrustedCorrelation)) return EPlacementDoubt::WeakMatch;
    const CDoublePoint& c = parameters.centre;
    if (OnBorder(found.x, c.x - parameters.extentXMinus, c.x + parameters.extentXPlus) ||
        OnBorder(found.y, c.y - parameters.extentYMinus, c.y + parameters.extentYPlus))
        return EPlacementDoubt::AtRangeEdge;
    return EPlacementDoubt::None;
}

} // namespace Vantor
