// The pixel work of layer preparation: resampling a layer into its box on the canvas, and turning
// the merged picture back by 270 degrees after a quarter-turned layout.
//
// Both walk the bitmap they write tile by tile through views of a few cached tiles, so bitmaps far
// larger than memory work; each written tile is marked dirty once. The tile memory manager's
// exceptions pass through.
#pragma once

#include "engine/foundation/LinearFunction.h"
#include "engine/foundation/RefCount.h"

namespace Vantor {
class CError;
class CMultiResolutionBitmap;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

// Fills level 0 of the target: pixel (x, y) takes the source pixel under the map of its centre,
// (u, v) = map(x + 0.5, y + 0.5), when that lies inside the source (0 <= u < width,
// 0 <= v < height), and stays void otherwise. Both bitmaps
// have one pixel kind. Progress is reported after each row of a tile; false when it asks to stop.
bool ResampleLayer(CMultiResolutionBitmap& source, CMultiResolutionBitmap& target, const CLinearFunction& map,
                   IProgressNotifier* progress);

// A new bitmap of the source turned by 270 degrees: source pixel (x, y) lands at
// (y, width - 1 - x). Null when it cannot be made (the store's message) or the notifier asked to
// stop (no message).
CSmartPtr<CMultiResolutionBitmap> TurnBitmap270(CMultiResolutionBitmap& source, CError& errors,
                                                IProgressNotifier* progress);

} // namespace Vantor::BitmapIOInternal
