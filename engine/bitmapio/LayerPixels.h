// The pixel work of layer preparation: resampling a layer into its box on the canvas.
//
// It walks the bitmap it writes tile by tile through views of a few cached tiles, so bitmaps far
// larger than memory work; each written tile is marked dirty once. The tile memory manager's
// exceptions pass through.
#pragma once

#include "engine/foundation/geometry/LinearFunction.h"

namespace Vantor {
class CMultiResolutionBitmap;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

// Fills level 0 of the target: pixel (x, y) takes the bicubic sample of the source at
// (u, v) = map(x, y) when that lies inside the source (0 <= u < width, 0 <= v < height), and stays
// void otherwise. Both bitmaps have one pixel kind. Progress is reported after each row of a tile;
// false when it asks to stop. Afterwards both bitmaps count as walked row by row from the top.
bool ResampleLayer(CMultiResolutionBitmap& source, CMultiResolutionBitmap& target, const CLinearFunction& map,
                   IProgressNotifier* progress);

} // namespace Vantor::BitmapIOInternal
