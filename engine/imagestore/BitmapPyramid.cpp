// The pyramid of a tiled bitmap: finished tiles folded 2 x 2 into their parents as they come, and
// the completion of whatever is missing.
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileHelpers.h"

namespace Vantor {

bool CMultiResolutionBitmap::IsFoldedChild(const CLevel& level, int32_t row, int32_t column) const
{
    const int32_t index = level.GetTileIndex(row, column);
    return index == kNoTile || IsPropagated(index);
}

void CMultiResolutionBitmap::PropagateTile(int32_t n, ITileInfo* slot, IProgressNotifier* progress)
{
    if (!slot || n < 0 || n + 1 >= GetLevelCount()) return;
    const int32_t index = slot->GetIndex();
    const CLevel& level = m_levels[size_t(n)];
    if (!level.HoldsTile(index) || IsPropagated(index)) return;

    const int32_t k = index - level.firstTile;
    const int32_t r = k / level.tilesAcross, c = k % level.tilesAcross;
    const CLevel& up = m_levels[size_t(n + 1)];
    const int32_t parentIndex = up.GetTileIndex(r / 2, c / 2);
    if (parentIndex == kNoTile) return;

    CTileAccess parent;
    if (!LockTile(parentIndex, parent, true)) return;
    const CIntPoint half(m_tileWidth / 2, m_tileHeight / 2);
    DownsampleTile2x2(parent.data, m_kind, progress, slot->GetData(), CIntPoint((c % 2) * half.x, (r % 2) * half.y), half);
    parent.MarkDirty();
    MarkPropagated(index);

    if (n + 2 >= GetLevelCount()) return; // the parent's level is the last one
    const int32_t r0 = r & ~1, c0 = c & ~1;
    if (IsFoldedChild(level, r0, c0) && IsFoldedChild(level, r0, c0 + 1) && IsFoldedChild(level, r0 + 1, c0) &&
        IsFoldedChild(level, r0 + 1, c0 + 1))
        PropagateTile(n + 1, parent.slot, progress);
}

bool CMultiResolutionBitmap::BuildPyramid(IProgressNotifier* progress, CError& errors)
{
    if (m_built) return true;
    if (!KeepsPyramid() && GetTotalTileCount() > 1) {
        m_flags &= ~kLevel0Only;
        if (!AllocateScratchFiles(errors)) {
            m_flags |= kLevel0Only;
            return false;
        }
    }
    if (GetLevelCount() >= 2) {
        const int32_t direction = GetNextTraversalDirection();
        const int32_t count = m_levels[0].endTile;
        CTileAccess tile;
        for (int32_t j = 0; j < count; ++j) {
            const int32_t index = direction == 1 ? j : count - 1 - j;
            if (!IsPropagated(index)) {
                LockTile(index, tile, true);
                PropagateTile(0, tile.slot, nullptr);
            }
            if (progress) progress->SetProgress(double(j) / count);
        }
        m_lastDirection = direction;
    }
    m_built = true;
    return true;
}

} // namespace Vantor
