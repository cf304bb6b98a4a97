#include "engine/imagestore/MultiResolutionBitmap.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>

namespace Vantor {

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::Create(CIntPoint size, PixelKind kind, int32_t flags,
                                                                 CTileMemoryManager* manager, CError& errors)
{
    const SBitmapSizeLimits limits = GetBitmapSizeLimits();
    if (size.x >= 0 && size.y >= 0 && uint64_t(size.x) * uint64_t(size.y) > limits.maximumPixelCount) {
        errors.AddErrorFormatted(kMessageBitmapTooManyPixels, limits.maximumPixelCount);
        return nullptr;
    }
    if (size.x < 0 || size.y < 0 || uint32_t(size.x) > limits.maximumWidth || uint32_t(size.y) > limits.maximumHeight) {
        errors.AddErrorFormatted(kMessageBitmapTooLarge, limits.maximumWidth, limits.maximumHeight);
        return nullptr;
    }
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

CMultiResolutionBitmap::CMultiResolutionBitmap(CIntPoint size, PixelKind kind, int32_t flags, CTileMemoryManager* manager)
    : m_width(size.x), m_height(size.y), m_kind(kind), m_flags(flags), m_bytesPerPixel(Vantor::GetBytesPerPixel(kind))
{
    const CIntPoint tile = ChooseTileSize(kind, size.x, size.y);
    m_tileWidth = tile.x;
    m_tileHeight = tile.y;
    m_levels = BuildLevelTable(tile, size.x, size.y);
    const int32_t tiles = GetTotalTileCount();
    m_store = MakeCounted<CTileStore>(manager, kind, GetTileBytes(tile, kind), uint32_t(tiles));
    m_store->SetOwner(this);
    if (tiles == 1) m_flags |= kLevel0Only;
    m_voidMaps = std::make_unique<std::atomic<uint32_t>[]>(size_t(tiles));
    for (int32_t i = 0; i < tiles; ++i) m_voidMaps[size_t(i)].store(kVoidMapUnknown, std::memory_order_relaxed);
    m_propagated.assign((size_t(tiles) + 7) / 8, 0);
    m_unfolded.assign(m_propagated.size(), 0);
}

CMultiResolutionBitmap::~CMultiResolutionBitmap()
{
    m_store->SetOwner(nullptr);
}

bool CMultiResolutionBitmap::AllocateScratchFiles(CError& errors)
{
    if (m_bytesPerPixel == 0) return false;
    return m_store->AllocateFiles(errors);
}

ITileInfo* CMultiResolutionBitmap::LockTile(int32_t index, CTileAccess& access, bool load)
{
    if (!m_levels.empty() && index >= m_levels[0].endTile) {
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
    ITileInfo* slot = overwrite ? m_store->AcquireTileToOverwrite(index, access.lock, m_tileWidth,
                                                                  bottomRight.x - topLeft.x, bottomRight.y - topLeft.y)
                                : m_store->AcquireTile(index, access.lock, load);
    if (!slot) return nullptr;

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
    access.data = static_cast<uint8_t*>(slot->GetData());
    access.voidMap = &m_voidMaps[size_t(index)];
    return slot;
}

void CMultiResolutionBitmap::FillVoid()
{
    m_store->FillVoid();
    ClearPropagatedMarks();
    for (int32_t i = 0, tiles = GetTotalTileCount(); i < tiles; ++i) ForgetVoidMap(i);
}

bool CMultiResolutionBitmap::IsEqual(CMultiResolutionBitmap& other)
{
    if (m_width != other.m_width || m_height != other.m_height || m_kind != other.m_kind) return false;
    FoldPendingIfAny();
    other.FoldPendingIfAny();
    return m_store->IsEqual(*other.m_store);
}

CSmartPtr<CMultiResolutionBitmapView> CMultiResolutionBitmap::CreateView(int32_t level, int32_t cacheSize, int32_t flags)
{
    const int32_t usable = KeepsPyramid() ? GetLevelCount() : std::min(GetLevelCount(), 1);
    if (level < 0 || level >= usable) return nullptr;
    if (level > 0) FoldPendingIfAny(); // void maps of upper tiles are read without locking them
    const CLevel& record = m_levels[size_t(level)];
    if (cacheSize == kCacheOneTileRow) cacheSize = record.tilesAcross;
    if ((flags & 1) && cacheSize < 9) cacheSize = 9;
    if (level != 0) flags |= 16;
    const int32_t tiles = record.GetTileCount();
    cacheSize = tiles <= 4 ? tiles : std::clamp(cacheSize, 1, tiles);
    return MakeCounted<CMultiResolutionBitmapView>(this, level, cacheSize, flags, 1.0 / double(int64_t(1) << level));
}

} // namespace Vantor
