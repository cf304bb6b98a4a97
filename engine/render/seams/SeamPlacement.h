// Where the rectangles of a seam search come from: extents in output-frame units (an image's or
// its neighbour's) placed in pixels of the composed result, whose origin is its scale times the
// top-left of its quadrilateral's bounding box (not rounded).
//
// In a row that wraps 360 degrees the first image's warped extent can span both ends of the
// panorama. Against a left neighbour it then counts only on the correct side of its centre:
// as the added image of column 0 it ends one pixel before its centre, and as the neighbour of
// column 1 it starts one pixel after its centre. Centres are x coordinates in result pixels.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>

namespace Vantor {

class CPlacedBitmap;

CDoublePoint GetResultPixelOrigin(const CPlacedBitmap& result);

// Each coordinate times the scale, rounded to the nearest whole pixel, less the origin.
CDoubleRect GetResultPixelRectangle(const CDoubleRect& extent, double scale, const CDoublePoint& origin);

// For a seam against the left neighbour in a row wrapping 360 degrees; column is the added
// image's column. Other columns are left alone.
void LimitWrappedSeam(int32_t column, double imageCentreX, double neighbourCentreX, CDoubleRect& imageRect,
                      CDoubleRect& neighbourRect);

} // namespace Vantor
