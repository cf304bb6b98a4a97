#include "engine/imagestore/BitmapLevel.h"

#include <algorithm>

namespace Vantor {

int32_t CBitmapLevel::GetTileBounds(int32_t row, int32_t column, CIntPoint& topLeft, CIntPoint& bottomRight) const
{
    const int32_t index = GetTileIndex(row, column);
    if (index == kNoTile) return kNoTile;
    const int32_t x = column * tileWidth - originX, y = row * tileHeight - originY;
    topLeft = CIntPoint(std::max(x, 0), std::max(y, 0));
    bottomRight = CIntPoint(std::min(x + tileWidth, width), std::min(y + tileHeight, height));
    return index;
}

int32_t CBitmapLevel::GetTileBoundsAt(CIntPoint point, CIntPoint& topLeft, CIntPoint& bottomRight) const
{
    if (point.x < 0 || point.y < 0) return kNoTile;
    return GetTileBounds((point.y + originY) / tileHeight, (point.x + originX) / tileWidth, topLeft, bottomRight);
}

int32_t CBitmapLevel::GetTileBoundsOf(int32_t index, CIntPoint& topLeft, CIntPoint& bottomRight) const
{
    if (!HoldsTile(index)) return kNoTile;
    const int32_t k = index - firstTile;
    return GetTileBounds(k / tilesAcross, k % tilesAcross, topLeft, bottomRight);
}

} // namespace Vantor
