// AddFeatureSamples: luminance samples at high-contrast spots of a rectangle of a view.
//
// Spots lie on a lattice of one pixel in nine inside the rectangle, at least one pixel from the
// level's edge (rows by 3 pixels; rows with y mod 4 of 2 or 3 start one pixel further right). A
// spot whose 3 x 3 neighbourhood has a missing, void or saturated (65535) pixel is dropped; the
// others score max((max − mean)², (mean − min)²) over that neighbourhood. Each quadrant of the
// window keeps its best k = (count + 4) / 5 spots, the upper halves of the four lists merge into
// one list of k, and from its best spot down each spot adds five points with tag 1: the centre
// and its four diagonal neighbours, with their own luminances, until count points (up to four
// more) were added. A position the cloud already holds is not added again (nor counted). Returns
// the number of points added.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"

#include <cstdint>

namespace Vantor {

class CMultiResolutionBitmapView;
class CPixelCloud;

int32_t AddFeatureSamples(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud,
                          int32_t count);

} // namespace Vantor
