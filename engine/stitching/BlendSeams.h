// The seam blend's build step in a run: one seam record per neighbour already rendered, searched
// against the context's result, handed to the blend that fades the added image in.
#pragma once

#include "engine/render/seams/Blend.h"

#include <cstdint>

namespace Vantor {
class CPlacedBitmap;
}

namespace Vantor::Execution {

class CContext;
class CImageInfo;

// Replaces the blend's records with one per seam of the mask (CBlend::kColumnBefore, kRowBefore,
// kRowAfter) over the warped image's level 0, in the order: previous image of the row (left edge),
// row after (first pixel rows), row before (last pixel rows); info is the added image, placed with
// its neighbour in result pixels by their extents. A seam whose search fails keeps an empty
// record. Always true; nothing is blended for an image without a bitmap, and every search fails
// while the context has no result bitmap.
bool ComputeBlendSeams(CContext& context, CBlend& blend, const CPlacedBitmap& warped, uint32_t neighbourMask,
                       CImageInfo& info);

} // namespace Vantor::Execution
