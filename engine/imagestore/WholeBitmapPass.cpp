// The orders in which the whole-bitmap operations walk the tiles of their result.
#include "engine/imagestore/WholeBitmapPass.h"

namespace Vantor::BitmapInternal {

std::vector<int32_t> GetTilesInOrder(const CMultiResolutionBitmap& bitmap, int32_t direction)
{
    std::vector<int32_t> tiles;
    CTileTraversalOrder order = bitmap.GetTraversalOrder(0, direction);
    tiles.reserve(size_t(order.GetCount()));
    for (; !order.IsAtEnd(); order.Next()) tiles.push_back(order.GetTile());
    return tiles;
}

std::vector<int32_t> GetTilesInBands(const CMultiResolutionBitmap& bitmap, int32_t direction, bool byRows)
{
    std::vector<int32_t> tiles;
    if (bitmap.GetLevelCount() == 0) return tiles;
    const CBitmapLevel& level = bitmap.GetLevel(0);
    const int32_t rows = level.tilesDown, columns = level.tilesAcross;
    tiles.reserve(size_t(level.GetTileCount()));
    // The corner the direction starts at: 3 top left, 2 bottom right, 0 top right, 1 bottom left.
    const bool fromBottom = direction == 2 || direction == 1;
    const bool fromRight = direction == 2 || direction == 0;
    const int32_t bands = byRows ? rows : columns, length = byRows ? columns : rows;
    for (int32_t b = 0; b < bands; ++b) {
        const bool backwards = (b % 2 == 1) != (byRows ? fromRight : fromBottom);
        for (int32_t k = 0; k < length; ++k) {
            const int32_t along = backwards ? length - 1 - k : k;
            const int32_t row = byRows ? (fromBottom ? rows - 1 - b : b) : along;
            const int32_t column = byRows ? along : (fromRight ? columns - 1 - b : b);
            tiles.push_back(level.GetTileIndex(row, column));
        }
    }
    return tiles;
}

int32_t GetSamplingCacheSize(const CMultiResolutionBitmap& source, int32_t level)
{
    const CBitmapLevel& tiles = source.GetLevel(level);
    const int64_t band = 3 * int64_t(std::max(tiles.tilesAcross, tiles.tilesDown));
    const int64_t budget = source.GetTileStore().GetManager()->GetBudget();
    return int32_t(std::max<int64_t>(4, std::min(band, budget / 4)));
}

} // namespace Vantor::BitmapInternal
