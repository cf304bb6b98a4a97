// A tiled bitmap made from decoded image pixels, row by row, bottom row first.
#include "engine/foundation/Error.h"
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <cstring>

namespace Vantor {

CSmartPtr<CMultiResolutionBitmap> BitmapFromImage(const SImagePixels& image, CTileMemoryManager* manager)
{
    if (!image.bits || image.width <= 0 || image.height <= 0) return nullptr;
    CError errors; // the reason is not passed on
    auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(image.width, image.height), kPixelRGBA8,
                                                 CMultiResolutionBitmap::kLevel0Only, manager, errors);
    if (!bitmap) return nullptr;
    const CBitmapLevel& level = bitmap->GetLevel(0);
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        if (!bitmap->LockTile(index, tile, true)) return nullptr;
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            const uint8_t* in = image.bits + ptrdiff_t(image.height - 1 - y) * image.rowBytes + ptrdiff_t(tile.left) * 4;
            uint8_t* out = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            std::memcpy(out, in, size_t(tile.width) * 4);
            for (int32_t x = 0; x < tile.width; ++x) out[4 * x + 3] = 255;
        }
        tile.MarkDirty();
    }
    return bitmap;
}

} // namespace Vantor
