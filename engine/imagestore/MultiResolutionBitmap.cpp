/*
 * Sets up a tiled image and gives access to its pixels, tile by tile or through a view on one
 * level. Create checks the size, builds the object, reserves its scratch files and fills it with
 * void before handing it out. One constructor lays out a level table from the size; the other
 * places a single level inside a larger grid of stored tiles. In that second case a tile's number
 * in the bitmap and in the store can differ, and GetStoredTile maps one to the other. Requests for
 * upper levels fold the pending tiles first.
 */
#include "engine/imagestore/MultiResolutionBitmap.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileHelpers.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>
#include <cstring>

namespace Vantor {

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::Create(CIntPoint size, PixelKind kind, int32_t flags,
                                                                 CTileMemoryManager* manager, CError& errors)
{
    if (!CheckSizeLimits(size, errors)) return nullptr;
    // Keeps a reference on the default manager while the raw pointer is in use, since another
    // thread may replace the default meanwhile.
    CSmartPtr<CTileMemoryManager> defaultManager;
    if (!manager) {
        defaultManager = GetDefaultTileMemoryManager();
        manager = defaultManager;
    }
    if (!manager) {
        AddUnexpectedError(errors, "no tile memory manager");
        return nullptr;
    }
    auto bitmap = MakeCounted<CMultiResolutionBitmap>(size, kind, flags, manager);
    if (!bitmap->AllocateScratchFiles(errors)) return nullptr;
    bitmap->FillVoid();
    return bitmap;
}

// The pixel count is tested first, so a size past both limits reports 10212. With the default
// limits 200000 x 100000 gives 10212, 200000 x 10 passes the count and gives 10213, and exactly
// 100000 x 100000 is allowed. A negative side skips the product, where the cast would make it
// huge, and ends as 10213.
bool CMultiResolutionBitmap::CheckSizeLimits(CIntPoint size, CError& errors)
{
    const SBitmapSizeLimits limits = GetBitmapSizeLimits();
    if (size.x >= 0 && size.y >= 0 && uint64_t(size.x) * uint64_t(size.y) > limits.maximumPixelCount) {
        errors.AddErrorFormatted(kMessageBitmapTooManyPixels, limits.maximumPixelCount);
        return false;
    }
    if (size.x < 0 || size.y < 0 || uint32_t(size.x) > limits.maximumWidth || uint32_t(size.y) > limits.maximumHeight) {
        errors.AddErrorFormatted(kMessageBitmapTooLarge, limits.maximumWidth, limits.maximumHeight);
        return false;
    }
    return true;
}

CMultiResolutionBitmap::CMultiResolutionBitmap(CIntPoint size, PixelKind kind, int32_t flags, CTileMemoryManager* manager)
    : m_width(size.x), m_height(size.y), m_kind(kind), m_flags(flags), m_bytesPerPixel(Vantor::GetBytesPerPixel(kind))
{
    const CIntPoint tile = ChooseTileSize(kind, size.x, size.y);
    m_tileWidth = tile.x;
    m_tileHeight = tile.y;
    m_levels = BuildLevelTable(tile, size.x, size.y);
    const int32_t tiles = GetTotalTileCount();
    m_store = MakeCounted<CTileStore>(manager, kind, GetTileBytes(tile, kind), uint32_t(tiles));
    // The store gets a plain pointer back to this object; it is counted and may outlive the
    // bitmap, so the destructor clears that pointer.
    m_store->SetOwner(this);
    // A single tile has no parent to fold into, so GetFlags may show this bit although the caller
    // did not pass it.
    if (tiles == 1) m_flags |= kLevel0Only;
    m_voidMaps = std::make_unique<std::atomic<uint32_t>[]>(size_t(tiles));
    for (int32_t i = 0; i < tiles; ++i) m_voidMaps[size_t(i)].store(kVoidMapUnknown, std::memory_order_relaxed);
    m_propagated.assign((size_t(tiles) + 7) / 8, 0);
    m_unfolded.assign(m_propagated.size(), 0);
}

// HasSlack tests m_gridAcross > 0, hence the lower bound of 1. The store, void maps and marks are
// sized for the whole grid, while the level covers just the window.
CMultiResolutionBitmap::CMultiResolutionBitmap(CIntPoint size, PixelKind kind, int32_t flags, CTileMemoryManager* manager,
                                               CIntPoint gridTiles, CIntPoint gridPosition)
    : m_width(size.x), m_height(size.y), m_kind(kind), m_flags(flags | kLevel0Only),
      m_bytesPerPixel(Vantor::GetBytesPerPixel(kind)), m_gridAcross(std::max(gridTiles.x, 1)),
      m_gridDown(std::max(gridTiles.y, 1)), m_gridX(gridPosition.x), m_gridY(gridPosition.y)
{
    const CIntPoint tile = GetDefaultTileSize(kind);
    m_tileWidth = tile.x;
    m_tileHeight = tile.y;
    m_levels.resize(1);
    PlaceInGrid();
    const int32_t tiles = m_gridAcross * m_gridDown;
    m_store = MakeCounted<CTileStore>(manager, kind, GetTileBytes(tile, kind), uint32_t(tiles));
    m_store->SetOwner(this);
    m_voidMaps = std::make_unique<std::atomic<uint32_t>[]>(size_t(tiles));
    for (int32_t i = 0; i < tiles; ++i) m_voidMaps[size_t(i)].store(kVoidMapUnknown, std::memory_order_relaxed);
    m_propagated.assign((size_t(tiles) + 7) / 8, 0);
    m_unfolded.assign(m_propagated.size(), 0);
}

void CMultiResolutionBitmap::PlaceInGrid()
{
    CLevel& level = m_levels[0];
    level.tileWidth = m_tileWidth;
    level.tileHeight = m_tileHeight;
    level.width = m_width;
    level.height = m_height;
    level.originX = m_gridX % m_tileWidth;
    level.originY = m_gridY % m_tileHeight;
    const CIntPoint tiles = GetWindowTiles(m_gridX, m_gridY, m_width, m_height);
    level.tilesAcross = tiles.x;
    level.tilesDown = tiles.y;
    level.firstTile = 0;
    level.endTile = level.tilesAcross * level.tilesDown;
}

// The offset inside the first tile counts towards the span, and the sum is rounded up. With tiles
// 512 wide, gridX 700 and width 400, the offset is 188 and (188 + 400 + 511) / 512 gives 2 tiles.
// The sum is 64-bit so that a large width cannot overflow it; an empty window still gets one tile.
CIntPoint CMultiResolutionBitmap::GetWindowTiles(int32_t gridX, int32_t gridY, int32_t width, int32_t height) const
{
    const int64_t across = (int64_t(gridX % m_tileWidth) + width + m_tileWidth - 1) / m_tileWidth;
    const int64_t down = (int64_t(gridY % m_tileHeight) + height + m_tileHeight - 1) / m_tileHeight;
    return {int32_t(std::max<int64_t>(1, across)), int32_t(std::max<int64_t>(1, down))};
}

CMultiResolutionBitmap::~CMultiResolutionBitmap()
{
    m_store->SetOwner(nullptr);
}

bool CMultiResolutionBitmap::AllocateScratchFiles(CError& errors)
{
    if (m_bytesPerPixel == 0) return false;
    // With slack only the window's tiles are ever written; growth reserves more (GrowInPlace).
    return m_store->AllocateFiles(errors, HasSlack() ? uint32_t(m_levels[0].endTile) : UINT32_MAX);
}

ITileInfo* CMultiResolutionBitmap::LockTile(int32_t index, CTileAccess& access, bool load)
{
    if (!m_levels.empty() && index >= m_levels[0].endTile) {
        // Folding locks tiles itself, so the tile the caller's record still holds is given up
        // first.
        access.Clear();
        FoldPendingIfAny();
    }
    return LockTileAsIs(index, access, load);
}

ITileInfo* CMultiResolutionBitmap::LockTileToOverwrite(int32_t index, CTileAccess& access)
{
    if (!m_levels.empty() && index >= m_levels[0].endTile) {
        access.Clear();
        FoldPendingIfAny();
    }
    return LockTileAsIs(index, access, true, true);
}

ITileInfo* CMultiResolutionBitmap::LockTileAsIs(int32_t index, CTileAccess& access, bool load, bool overwrite)
{
    access.Clear();
    const int32_t n = GetLevelOfTile(index);
    if (n < 0) return nullptr;
    const CLevel& level = m_levels[size_t(n)];
    CIntPoint topLeft, bottomRight;
    level.GetTileBoundsOf(index, topLeft, bottomRight);
    // Bounds follow the bitmap's number, the slot and the void map follow the stored one. Without
    // slack they are equal, so the overwrite call can pass index.
    const int32_t stored = GetStoredTile(index);
    // With slack the valid pixels need not start at the corner of the tile's memory.
    ITileInfo* slot = overwrite && !HasSlack()
                          ? m_store->AcquireTileToOverwrite(index, access.lock, m_tileWidth, bottomRight.x - topLeft.x,
                                                            bottomRight.y - topLeft.y)
                          : m_store->AcquireTile(stored, access.lock, load);
    if (!slot) return nullptr;
    const CIntPoint cell = level.GetPositionInTile(topLeft);

    access.kind = m_kind;
    access.bytesPerPixel = m_bytesPerPixel;
    access.rowLength = m_tileWidth;
    access.left = topLeft.x;
    access.top = topLeft.y;
    access.right = bottomRight.x;
    access.bottom = bottomRight.y;
    access.width = bottomRight.x - topLeft.x;
    access.height = bottomRight.y - topLeft.y;
    access.index = index;
    access.slot = slot;
    // Points at the first valid pixel, which with slack may lie inside the slot. For cell (188,
    // 10), rows of 512 pixels and 4 bytes per pixel the offset is (188 + 10 * 512) * 4 = 21232
    // bytes. Rows are rowLength pixels apart, not width.
    access.data = static_cast<uint8_t*>(slot->GetData()) +
                  (ptrdiff_t(cell.x) + ptrdiff_t(cell.y) * m_tileWidth) * m_bytesPerPixel;
    access.voidMap = &m_voidMaps[size_t(stored)];
    return slot;
}

void CMultiResolutionBitmap::FillVoid()
{
    m_store->FillVoid();
    ClearPropagatedMarks();
    // Counts stored tiles, which with slack include those outside the window, because
    // ForgetVoidMap takes stored numbers.
    for (int32_t i = 0, tiles = int32_t(m_store->GetTileCount()); i < tiles; ++i) ForgetVoidMap(i);
}

bool CMultiResolutionBitmap::IsEqual(CMultiResolutionBitmap& other)
{
    if (m_width != other.m_width || m_height != other.m_height || m_kind != other.m_kind) return false;
    FoldPendingIfAny();
    other.FoldPendingIfAny();
    if (!HasSlack() && !other.HasSlack()) return m_store->IsEqual(*other.m_store);
    // Grids differ: level 0 is compared row by row (a bitmap with slack has no other level).
    auto mine = CreateView(0, kCacheOneTileRow, 0), theirs = other.CreateView(0, kCacheOneTileRow, 0);
    if (!mine || !theirs) return false;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width;) {
            const CTileNode* a = mine->LockTileAt(CIntPoint(x, y));
            const CTileNode* b = theirs->LockTileAt(CIntPoint(x, y));
            if (!a || !b) return false;
            // Compares up to the nearer tile edge. If one bitmap's first tile ends at 324 and the
            // other's at 512, the runs start at 0, 324 and 512. Both tiles contain x, so each run
            // has at least one pixel.
            const int32_t end = std::min(a->right, b->right);
            if (std::memcmp(a->GetPixelAddressUnchecked(CIntPoint(x, y)), b->GetPixelAddressUnchecked(CIntPoint(x, y)),
                            size_t(end - x) * size_t(m_bytesPerPixel)) != 0)
                return false;
            x = end;
        }
    return true;
}

CSmartPtr<CMultiResolutionBitmapView> CMultiResolutionBitmap::CreateView(int32_t level, int32_t cacheSize, int32_t flags)
{
    // The level table can list upper levels even when only level 0 is kept, so the flag decides
    // what is offered.
    const int32_t usable = KeepsPyramid() ? GetLevelCount() : std::min(GetLevelCount(), 1);
    if (level < 0 || level >= usable) return nullptr;
    if (level > 0) FoldPendingIfAny(); // void maps of upper tiles are read without locking them
    const CLevel& record = m_levels[size_t(level)];
    if (cacheSize == kCacheOneTileRow) cacheSize = record.tilesAcross;
    if ((flags & 1) && cacheSize < 9) cacheSize = 9;
    if (level != 0) flags |= 16;
    const int32_t tiles = record.GetTileCount();
    // A level of up to 4 tiles is cached whole. Otherwise the level's tile count caps the request,
    // even the minimum of 9: on a level of 6 tiles it becomes 6.
    cacheSize = tiles <= 4 ? tiles : std::clamp(cacheSize, 1, tiles);
    return MakeCounted<CMultiResolutionBitmapView>(this, level, cacheSize, flags, 1.0 / double(int64_t(1) << level));
}

} // namespace Vantor
