// The pyramid of a tiled bitmap: finished tiles are noted as they come and folded 2 x 2 into their
// parents when a level above 0 is first needed, and BuildPyramid completes whatever is missing.
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileHelpers.h"

namespace Vantor {

bool CMultiResolutionBitmap::IsFoldedChild(const CLevel& level, int32_t row, int32_t column) const
{
    const int32_t index = level.GetTileIndex(row, column);
    return index == kNoTile || (TestBit(m_propagated, index) && !TestBit(m_unfolded, index));
}

bool CMultiResolutionBitmap::NoteForFolding(int32_t index)
{
    if (TestBit(m_propagated, index)) return false;
    SetBit(m_propagated, index, true);
    SetBit(m_unfolded, index, true);
    m_pendingFolds.fetch_add(1, std::memory_order_release);
    return true;
}

void CMultiResolutionBitmap::PropagateTile(int32_t n, ITileInfo* slot, IProgressNotifier*)
{
    if (slot) PropagateTile(n, slot->GetIndex());
}

void CMultiResolutionBitmap::PropagateTile(int32_t n, int32_t index)
{
    if (n < 0 || n + 1 >= GetLevelCount()) return;
    const CLevel& level = m_levels[size_t(n)];
    if (!level.HoldsTile(index)) return;
    const int32_t k = index - level.firstTile;
    if (m_levels[size_t(n + 1)].GetTileIndex(k / level.tilesAcross / 2, k % level.tilesAcross / 2) == kNoTile) return;
    std::lock_guard marks(m_markLock);
    NoteForFolding(index);
}

bool CMultiResolutionBitmap::IsPropagated(int32_t index)
{
    if (index >= m_levels[0].endTile) FoldPendingIfAny();
    std::lock_guard marks(m_markLock);
    return TestBit(m_propagated, index);
}

void CMultiResolutionBitmap::ClearPropagatedMarks()
{
    std::lock_guard fold(m_foldLock);
    std::lock_guard marks(m_markLock);
    std::fill(m_propagated.begin(), m_propagated.end(), uint8_t(0));
    std::fill(m_unfolded.begin(), m_unfolded.end(), uint8_t(0));
    m_pendingFolds.store(0, std::memory_order_release);
}

void CMultiResolutionBitmap::FoldTile(int32_t n, int32_t index, CTileAccess& child, CTileAccess& parent)
{
    const CLevel& level = m_levels[size_t(n)];
    const int32_t k = index - level.firstTile;
    const int32_t r = k / level.tilesAcross, c = k % level.tilesAcross;
    const int32_t parentIndex = m_levels[size_t(n + 1)].GetTileIndex(r / 2, c / 2);
    if (parentIndex != kNoTile && LockTileAsIs(index, child, true) && LockTileAsIs(parentIndex, parent, true)) {
        const CIntPoint half(m_tileWidth / 2, m_tileHeight / 2);
        DownsampleTile2x2(parent.data, m_kind, nullptr, child.data, CIntPoint((c % 2) * half.x, (r % 2) * half.y), half);
        parent.MarkDirty();
    }

    std::lock_guard marks(m_markLock);
    if (TestBit(m_unfolded, index)) {
        SetBit(m_unfolded, index, false);
        m_pendingFolds.fetch_sub(1, std::memory_order_release);
    }
    if (parentIndex == kNoTile || n + 2 >= GetLevelCount()) return; // the parent's level is the last one
    const int32_t r0 = r & ~1, c0 = c & ~1;
    if (IsFoldedChild(level, r0, c0) && IsFoldedChild(level, r0, c0 + 1) && IsFoldedChild(level, r0 + 1, c0) &&
        IsFoldedChild(level, r0 + 1, c0 + 1))
        NoteForFolding(parentIndex);
}

void CMultiResolutionBitmap::FoldPending(bool ascending, IProgressNotifier* progress)
{
    std::lock_guard fold(m_foldLock);
    CTileAccess child, parent;
    std::vector<int32_t> tiles;
    for (int32_t n = 0; n + 1 < GetLevelCount() && m_pendingFolds.load(std::memory_order_acquire) > 0; ++n) {
        const CLevel& level = m_levels[size_t(n)];
        tiles.clear();
        {
            std::lock_guard marks(m_markLock);
            for (int32_t i = level.firstTile; i < level.endTile; ++i)
                if (TestBit(m_unfolded, i)) tiles.push_back(i);
        }
        if (n == 0 && !ascending) std::reverse(tiles.begin(), tiles.end());
        for (size_t j = 0; j < tiles.size(); ++j) {
            FoldTile(n, tiles[j], child, parent);
            if (progress && n == 0) progress->SetProgress(double(j) / double(tiles.size()));
        }
    }
}

bool CMultiResolutionBitmap::BuildPyramid(IProgressNotifier* progress, CError& errors)
{
    if (m_built) return true;
    if (HasSlack()) {
        // Its level is a window of a grid: the owner makes a copy without slack first.
        AddUnexpectedErrorIfNone(errors, "BuildPyramid");
        return false;
    }
    if (!KeepsPyramid() && GetTotalTileCount() > 1) {
        m_flags &= ~kLevel0Only;
        if (!AllocateScratchFiles(errors)) {
            m_flags |= kLevel0Only;
            return false;
        }
    }
    if (GetLevelCount() >= 2) {
        const int32_t direction = GetNextTraversalDirection();
        {
            std::lock_guard marks(m_markLock);
            for (int32_t i = 0; i < m_levels[0].endTile; ++i) NoteForFolding(i);
        }
        FoldPending(direction == 1, progress);
        m_lastDirection = direction;
    }
    m_built = true;
    return true;
}

} // namespace Vantor
