// Whether a correlation search's answer can be trusted.
//
// A placement is doubtful when its score is under kTrustedCorrelation, or when the place found lies on the border of the range
// searched (within kRangeEdgeMargin pixels of it, or beyond): the true place may then lie outside
// the range. A window that is only a point (an end extent past the other) has no border to judge.
#pragma once

#include "engine/alignment/PositionSearchParameters.h"
#include "engine/foundation/geometry/GeometryPoint.h"

namespace Vantor {

// Searched on the reduced grey copies of automatic positioning, the right placements of the
// example photographs score 0.12 to 0.69; wrong ones score 0 (a blank image) to 0.117 (a view
// swapped in, rows lettered the wrong way round, pitched rows without their tilt), and those of
// them above 0.1 either lie on the border of the range or sit in a row whose other matches fail.
inline constexpr double kTrustedCorrelation = 0.1;
inline constexpr double kRangeEdgeMargin = 1.5;

enum class EPlacementDoubt {
    None,
    WeakMatch,   // the score is under kTrustedCorrelation
    AtRangeEdge, // the place lies on the border of the range searched
};

// The doubt about the place found by a search with the parameters and its score (-1 is no place,
// and no doubt: the search has said so itself).
EPlacementDoubt JudgePlacement(const CPositionSearchParameters& parameters, const CDoublePoint& found,
                               double correlation);

} // namespace Vantor
