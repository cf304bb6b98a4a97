// Moving an image so that the flags it shares with a neighbour land where the neighbour puts them.
//
// ComputeFlagOffset maps the two ends of every shared flag of kind 2 or 3 to the output (A's end
// through A, B's end through B) and averages (output through A - output through B). Longitudes are
// taken relative to each image's centre before they are compared, and the difference of the two is
// wrapped into (-180, 180]: flag ends on either side of the +-180 degree seam differ by a few
// degrees, not by 360, and an image placed from its neighbour continues the neighbour's longitude.
// A flag whose end the output cannot show, or that maps to a number that is not finite, is left out.
// far is set when one flag's difference exceeds 5 in x or y. (0, 0) when no flag counted.
//
// IterateCentreCorrection moves the image's centre by that offset (its longitude only when
// horizontalOnly is set) up to three times, stopping once the offset is shorter than 1e-9.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/Flag.h"

namespace Vantor::Execution {

class CImageInfo;

// listA and listB: the locations of the same flags in A's and B's image, entry for entry.
CDoublePoint ComputeFlagOffset(CImageInfo& a, CImageInfo& b, const FlagLocationList& listA,
                               const FlagLocationList& listB, bool* far = nullptr);

void IterateCentreCorrection(CImageInfo& moved, CImageInfo& reference, const FlagLocationList& movedLocations,
                             const FlagLocationList& referenceLocations, bool horizontalOnly);

} // namespace Vantor::Execution
