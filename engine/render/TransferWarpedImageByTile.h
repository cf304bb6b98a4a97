// CTransferWarpedImageByTile: composites the tiles of a warped image into a placed target bitmap
// (the result being built, or a composite of the automatic search). Setup places the source
// rectangle (output units) on the target's pixel grid, enlarging the target first when the
// source reaches more than half a target pixel beyond it (CMultiResolutionBitmap::Enlarge: the
// target's bitmap may then have slack); each edge of the rectangle goes to the nearest whole
// target pixel, and each source pixel lands on the target pixel at its own position plus the
// offset (the rectangle's top-left).
//
// Compositing, with M the full alpha of the kind: an opaque source replaces the target; over a
// covered target a source of alpha a > 1 mixes in by a / (M + 1) and the target stays opaque, one
// of alpha 1 leaves it; over a void target any source that is not void arrives opaque. Source
// pixels that fall outside the target are skipped. The hot loop is typed per pixel kind and
// reaches the target through a view with a small tile cache. One thread uses a processor, or,
// once AddWorkerViews has made a view for each, several threads at once through ProcessTileOn
// with their own numbers (each source pixel lands on a target pixel of its own).
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/render/BitmapTileProcessor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantor {

class CError;
class CPlacedBitmap;

class CTransferWarpedImageByTile final : public IBitmapTileProcessor {
public:
    // Tiles cached by the view on the target.
    static constexpr int32_t kTargetCache = 4;

    CTransferWarpedImageByTile() = default;
    CTransferWarpedImageByTile(const CTransferWarpedImageByTile&) = delete;
    CTransferWarpedImageByTile& operator=(const CTransferWarpedImageByTile&) = delete;

    // Enlarges the target (bitmap and quadrilateral) when the source rectangle overflows it by more
    // than half a target pixel on some side, then fixes the source rectangle in target pixels.
    // False, with the reason in the report, when the target has no bitmap or no scale, or cannot be
    // enlarged.
    bool Setup(CError& errors, CPlacedBitmap& target, const CDoubleRect& sourceRectangle);
    // Every level-0 tile of the source, in the reverse direction of the source's last pass; the
    // direction is kept as the last one of source and target. False when a tile was stopped.
    bool TransferAllTiles(CMultiResolutionBitmapView& source, IProgressNotifier* progress);

    // Composites the source tile into the target; the notifier (may be null) gets the fraction of
    // rows done after each row and may stop the tile (false).
    bool ProcessTile(CTileAccess& tile, IProgressNotifier* progress) override;
    // Views on the target for threads 1 to threads - 1 (thread 0 uses the processor's own), made on
    // the calling thread after Setup; false when one cannot be made.
    bool AddWorkerViews(size_t threads);
    // ProcessTile through the view of that thread (0 to the count given to AddWorkerViews - 1).
    bool ProcessTileOn(size_t thread, CTileAccess& tile, IProgressNotifier* progress);
    bool IsTileConcerned(int32_t) const override { return true; }
    void Notify() override {}

    // The source rectangle in whole target pixels; (x0, y0) is the offset of the source.
    int32_t GetX0() const { return m_x0; }
    int32_t GetY0() const { return m_y0; }
    int32_t GetX1() const { return m_x1; }
    int32_t GetY1() const { return m_y1; }

private:
    bool Composite(CMultiResolutionBitmapView& target, CTileAccess& tile, IProgressNotifier* progress) const;

    int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    CSmartPtr<CMultiResolutionBitmapView> m_target;
    std::vector<CSmartPtr<CMultiResolutionBitmapView>> m_workerTargets; // threads 1, 2, ...
};

} // namespace Vantor
