// Drawing tiled bitmaps on a surface (DrawingSurface.h), one locked tile piece at a time, and the
// making of a bitmap from decoded image pixels.
//
// DrawBitmapTiles draws a rectangle of one locked tile: kind 2 straight from the tile memory,
// kinds 1 and 3 as grey bytes, kind 4 as 8-bit B,G,R,x. With a colour transform the rectangle is
// translated for the display first; a transform that refuses the layout (a grey transform for a
// colour tile, or the other way round) leaves the drawing plain. The walkers cut larger areas at
// tile borders so that every piece reads one tile; tiles that cannot be locked stay undrawn, and
// the tile memory manager's exceptions pass through. Level rows are bottom-up (row 0 is the
// picture's bottom row). Everything runs on the thread that owns the surface.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/IntRect.h"
#include "engine/imagestore/DrawingSurface.h"

#include <cstddef>
#include <cstdint>

namespace Platform {
class CIccTransform;
}

namespace Vantor {

class CMultiResolutionBitmap;
class CMultiResolutionBitmapView;
class CTileAccess;
class CTileMemoryManager;

// Draws the part of the tile that the source rectangle (level coordinates, y upward, inside the
// tile) covers into the destination rectangle (surface coordinates); a source not inside the
// tile's valid pixels draws nothing. The transform may be null or empty. Always true.
bool DrawBitmapTiles(IDrawingSurface& surface, const Platform::CIccTransform* transform, const CTileAccess& tile,
                     const CIntRect& source, const CIntRect& destination);

// Draws the part of the view's level lying in the surface's clip box, level pixel (x, y) at surface
// point (x, y): the caller's mapping does any scaling or flipping.
void DrawVisibleBitmapTiles(IDrawingSurface& surface, const Platform::CIccTransform* transform,
                            CMultiResolutionBitmapView& view);

// Draws the source rectangle, in picture coordinates of the view's level (y downward from the top),
// into the destination rectangle, tile piece by tile piece; the picture's top rows land at the
// destination's top. An empty source draws nothing. Always true.
bool DrawBitmapScaled(CMultiResolutionBitmapView& view, IDrawingSurface& surface,
                      const Platform::CIccTransform* transform, const CIntRect& source, const CIntRect& destination);

// Decoded image pixels: rows of blue, green, red, x bytes from the top row down.
struct SImagePixels {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* bits = nullptr;
    ptrdiff_t rowBytes = 0;
};

// A kind-2 bitmap of level 0 only holding the image, opaque everywhere, its row 0 the image's
// bottom row; null when there are no pixels or the bitmap cannot be made (too large, no scratch
// space). A null manager means the default one.
CSmartPtr<CMultiResolutionBitmap> BitmapFromImage(const SImagePixels& image, CTileMemoryManager* manager);

} // namespace Vantor
