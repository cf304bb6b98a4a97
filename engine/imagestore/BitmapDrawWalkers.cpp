// The walkers that cut an area of a level into pieces of single tiles for DrawBitmapTiles.
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>

namespace Vantor {

namespace {

int32_t FloorTo(int32_t value, int32_t step)
{
    return value / step * step;
}

} // namespace

void DrawVisibleBitmapTiles(IDrawingSurface& surface, const Platform::CIccTransform* transform,
                            CMultiResolutionBitmapView& view)
{
    const CBitmapLevel& level = view.GetLevel();
    const CIntRect r = surface.GetClipBox().Intersect(CIntRect{0, 0, level.width, level.height});
    if (r.IsEmpty()) return;
    const int32_t tw = level.tileWidth, th = level.tileHeight;
    for (int32_t y = FloorTo(r.top, th); y < r.bottom; y += th) {
        for (int32_t x = FloorTo(r.left, tw); x < r.right; x += tw) {
            const CIntRect piece = CIntRect{x, y, x + tw, y + th}.Intersect(r);
            if (CTileNode* node = view.LockTileAt(CIntPoint(x, y), true))
                DrawBitmapTiles(surface, transform, *node, piece, piece);
        }
    }
}

bool DrawBitmapScaled(CMultiResolutionBitmapView& view, IDrawingSurface& surface,
                      const Platform::CIccTransform* transform, const CIntRect& source, const CIntRect& destination)
{
    if (source.IsEmpty()) return true;
    const CBitmapLevel& level = view.GetLevel();
    const int64_t H = level.height;
    const int64_t sw = source.Width(), sh = source.Height();
    const int64_t dw = destination.Width(), dh = destination.Height();
    const int32_t tw = level.tileWidth, th = level.tileHeight;
    const int32_t yEnd = int32_t(H - source.top);
    for (int32_t y = int32_t(H - source.bottom); y < yEnd;) {
        const int32_t y1 = std::min(FloorTo(y, th) + th, yEnd);
        for (int32_t x = source.left; x < source.right;) {
            const int32_t x1 = std::min(FloorTo(x, tw) + tw, source.right);
            const CIntRect to{int32_t(destination.left + dw * (x - source.left) / sw),
                              int32_t(destination.top + dh * (H - source.top - y1) / sh),
                              int32_t(destination.left + dw * (x1 - source.left) / sw),
                              int32_t(destination.top + dh * (H - source.top - y) / sh)};
            if (CTileNode* node = view.LockTileAt(CIntPoint(x, y), true))
                DrawBitmapTiles(surface, transform, *node, CIntRect{x, y, x1, y1}, to);
            x = x1;
        }
        y = y1;
    }
    return true;
}

} // namespace Vantor
