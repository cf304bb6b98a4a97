// Shared pieces of the whole-bitmap operations (not part of the module's interface): the walk over
// the result's level-0 tiles, the dispatch on pixel size, and runs of a source row that lie in one
// source tile.
#pragma once

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Vantor::BitmapInternal {

// Each level-0 tile of the result in the direction: locked (loaded), given to fill, marked dirty and
// folded into the pyramid when the result keeps one. fill answers false to stop the walk (the tile
// it was given is kept as it is). Returns false when stopped. With whole, fill writes every valid
// pixel of the tile, so a new tile is not filled with void pixels first.
template <typename Fill>
bool FillResultTiles(CMultiResolutionBitmap& result, std::span<const int32_t> tiles, bool whole, Fill&& fill)
{
    CTileAccess tile;
    for (const int32_t index : tiles) {
        if (whole) result.LockTileToOverwrite(index, tile);
        else result.LockTile(index, tile, true);
        if (!tile.data) continue;
        const bool go = fill(tile);
        tile.MarkDirty();
        if (!go) return false;
        if (result.KeepsPyramid()) result.PropagateTile(0, tile.slot, nullptr);
    }
    return true;
}

// The tiles of level 0 in the traversal order of the direction.
std::vector<int32_t> GetTilesInOrder(const CMultiResolutionBitmap& bitmap, int32_t direction);
// The tiles of level 0 band by band, bands being rows of tiles (byRows) or columns, from the
// corner where the direction starts; each band runs back the way the one before came, so a band
// begins beside the tiles the one before ended with.
std::vector<int32_t> GetTilesInBands(const CMultiResolutionBitmap& bitmap, int32_t direction, bool byRows);
// For resampling, whose neighbouring bands read the same source tiles: the bands of the direction
// (rows for 3 and 2, columns for 0 and 1), each back the way the one before came.
inline std::vector<int32_t> GetSamplingOrder(const CMultiResolutionBitmap& result, int32_t direction)
{
    return GetTilesInBands(result, direction, direction == 3 || direction == 2);
}

template <typename Fill>
bool FillResultTiles(CMultiResolutionBitmap& result, int32_t direction, bool whole, Fill&& fill)
{
    return FillResultTiles(result, GetTilesInOrder(result, direction), whole, std::forward<Fill>(fill));
}

// The cache of a resampling pass's source view: the source tiles under a band of result tiles stay
// locked for the next band, which runs back over them; at least 4, at most a quarter of the
// tile budget.
int32_t GetSamplingCacheSize(const CMultiResolutionBitmap& source, int32_t level);

// Calls f with a value of the unsigned type of the pixel size (2, 4 or 8 bytes); nothing for others.
template <typename F>
void DispatchPixelSize(int32_t bytes, F&& f)
{
    switch (bytes) {
    case 2: f(uint16_t{}); break;
    case 4: f(uint32_t{}); break;
    case 8: f(uint64_t{}); break;
    default: break;
    }
}

// Splits the source pixels [x0, x1) of row y into runs that lie in one tile: run(pixels, count,
// offset from x0). A run the view cannot reach (no tile) is skipped.
template <typename Run>
void ForEachSourceRun(CMultiResolutionBitmapView& view, int32_t y, int32_t x0, int32_t x1, Run&& run)
{
    for (int32_t x = x0; x < x1;) {
        const CTileNode* node = view.LockTileAt(CIntPoint(x, y), true);
        if (!node) return;
        const int32_t end = std::min(x1, node->right);
        run(node->GetPixelAddressUnchecked(CIntPoint(x, y)), end - x, x - x0);
        x = end;
    }
}

// Fills the result's level 0 with the source's pixels, source pixel (x, y) at (x, y) + offset, in
// the direction; the rest of the result is left as it is. whole: every result pixel takes a source
// pixel. The notifier (may be null) hears the share of the source's pixels copied.
void CopyWithMargins(CMultiResolutionBitmap& source, CMultiResolutionBitmap& result, CIntPoint offset,
                     int32_t direction, bool whole, IProgressNotifier* progress);

// Evenly spread positions over a source of sourceCount pixels: i x (sourceCount - 1) / (count - 1),
// exact at both ends.
std::vector<double> SpreadPositions(int32_t count, int32_t sourceCount);

// Fills the result with bicubic samples of the view at (columns[i], rows[j]) converted to the
// result's kind; progress 0 first, then (pixels done) / (width x height) after each row of a tile.
void FillWithBicubicSamples(CMultiResolutionBitmap& result, CMultiResolutionBitmapView& view,
                            std::span<const double> columns, std::span<const double> rows,
                            std::span<const int32_t> tiles, IProgressNotifier* progress);

} // namespace Vantor::BitmapInternal
