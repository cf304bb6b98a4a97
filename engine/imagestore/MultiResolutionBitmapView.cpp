/*
 * Gives pixel access to one level of a bitmap through a small cache of locked tiles. Nodes start
 * in the free list and move to the in-use list, kept with the latest used first; once none is
 * free, the last one is reused. A returned node or pixel address therefore holds only until a
 * later call needs that node for another tile.
 */
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include "engine/imagestore/MultiResolutionBitmap.h"

#include <algorithm>

namespace Vantor {

// Members initialise in declaration order, not in this list's order, so m_kind and m_workingKind
// must be declared before the converters that read them.
CMultiResolutionBitmapView::CMultiResolutionBitmapView(CMultiResolutionBitmap* bitmap, int32_t level, int32_t cacheSize,
                                                       int32_t flags, double scale)
    : m_bitmap(bitmap),
      m_scale(scale),
      m_flags(flags),
      m_nodes(std::make_unique<CTileNode[]>(size_t(std::max(cacheSize, 1)))),
      m_cacheSize(std::max(cacheSize, 1)),
      m_levelNumber(level),
      m_level(bitmap->GetLevel(level)),
      m_kind(bitmap->GetPixelKind()),
      m_workingKind(GetFloatPixelKind(m_kind)),
      m_converter(GetPixelConverter(m_kind, m_kind)),
      m_toWorking(GetPixelConverter(m_kind, m_workingKind)),
      m_fromWorking(GetPixelConverter(m_workingKind, m_kind)),
      m_bytesPerPixel(bitmap->GetBytesPerPixel()),
      m_bicubic(GetBicubicKernel(m_kind))
{
    InitBicubicTables();
    for (int32_t i = 0; i < m_cacheSize; ++i) m_free.PushFront(&m_nodes[size_t(i)]);
}

CMultiResolutionBitmapView::~CMultiResolutionBitmapView()
{
    if (m_readingOnce)
        for (CTileNode* node = m_inUse.GetHead(); node; node = node->next) node->lock.ReleaseReadOnce();
    m_inUse.Clear();
    m_free.Clear();
    m_nodes.reset(); // unlocks the cached tiles while the bitmap is still held
}

// A cached tile is returned whatever load says. Otherwise null means the point is outside the
// level or the tile could not be locked.
CTileNode* CMultiResolutionBitmapView::LockTileAt(CIntPoint point, bool load)
{
    for (CTileNode* node = m_inUse.GetHead(); node; node = node->next) {
        if (!node->Contains(point)) continue;
        if (node != m_inUse.GetHead()) {
            m_inUse.Remove(node);
            m_inUse.PushFront(node);
        }
        return node;
    }
    const int32_t index = m_level.GetTileIndexAt(point);
    if (index == kNoTile) return nullptr;

    // The new tile is locked before a node is given up, so a failure leaves the cache as it was;
    // for a moment one tile more than m_cacheSize may be locked.
    CTileAccess access;
    const bool locked = m_overwriting && load ? m_bitmap->LockTileToOverwrite(index, access) != nullptr
                                              : m_bitmap->LockTile(index, access, load) != nullptr;
    if (!locked || !access.data) return nullptr;

    CTileNode* node = m_free.GetHead();
    if (node) m_free.Remove(node);
    else m_inUse.Remove(node = m_inUse.GetTail());
    if (m_readingOnce) node->lock.ReleaseReadOnce();
    m_inUse.PushFront(node);
    node->Assign(std::move(access));
    return node;
}

void CMultiResolutionBitmapView::PrefetchTileRow(int32_t y, int32_t left, int32_t right)
{
    if (m_levelNumber != 0 || y < 0 || y >= m_level.height || left >= right) return;
    const int32_t first = m_level.GetTileIndexAt(CIntPoint(std::max(left, 0), y));
    // The right edge is exclusive, so the last tile is the one holding pixel right - 1.
    const int32_t last = m_level.GetTileIndexAt(CIntPoint(std::min(right, m_level.width) - 1, y));
    if (first == kNoTile || last == kNoTile) return;
    // A row of the level's tiles is a run of stored tiles, with slack too.
    m_bitmap->GetTileStore().PrefetchTiles(m_bitmap->GetStoredTile(first), m_bitmap->GetStoredTile(last) + 1);
}

void CMultiResolutionBitmapView::EndPrefetching()
{
    m_bitmap->GetTileStore().EndPrefetching();
}

uint8_t* CMultiResolutionBitmapView::GetPixelAddress(CIntPoint point)
{
    // The unsigned casts catch negative coordinates too: -1 becomes 4294967295, past any width.
    if (uint32_t(point.x) >= uint32_t(m_level.width) || uint32_t(point.y) >= uint32_t(m_level.height)) return nullptr;
    CTileNode* node = LockTileAt(point, true);
    return node ? node->GetPixelAddressUnchecked(point) : nullptr;
}

} // namespace Vantor
