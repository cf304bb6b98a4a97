/*
 * Spreads the tiles of one warped bitmap over several threads, which draw tile numbers from a
 * shared atomic counter until the list ends or a stop flag is set. The thread count is worked out
 * first from the memory budget, and that many lanes then each use their own view on the target.
 */
#include "engine/render/ParallelTilePasses.h"

#include "engine/foundation/ParallelFor.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/render/TransferWarpedImageByTile.h"

#include <algorithm>
#include <atomic>

namespace Vantor {

// A thread counts as 1 source tile plus 4 cached target tiles, and half the budget may be used: a
// budget of 100 allows 100 / (2 * 5) = 10 threads. Without a manager, or with a tiny budget, the
// answer is still 1.
size_t GetTilePassThreadCount(size_t tiles, CTileMemoryManager* memory)
{
    CSmartPtr<CTileMemoryManager> manager(memory);
    if (!manager) manager = GetDefaultTileMemoryManager();
    const size_t perThread = 1 + CTransferWarpedImageByTile::kTargetCache;
    const size_t affordable = manager ? manager->GetBudget() / (2 * perThread) : 1;
    return std::max<size_t>(1, std::min(ParallelThreadCount(tiles), affordable));
}

bool RunTilePassesInParallel(CMultiResolutionBitmap& bitmap, const std::vector<int32_t>& tiles,
                             IBitmapTileProcessor* correcting, IBitmapTileProcessor* cutting,
                             CTransferWarpedImageByTile& transfer, size_t lanes,
                             IProgressNotifier* progress)
{
    // One lane per thread, each with its own view on the target, taking tiles as they come.
    if (!transfer.AddWorkerViews(lanes)) return false;
    const double pixels = std::max(1.0, double(bitmap.GetWidth()) * bitmap.GetHeight());
    std::atomic<size_t> next{0};
    std::atomic<int64_t> donePixels{0};
    std::atomic<bool> stopped{false};
    ParallelFor(lanes, [&](size_t lane, size_t thread) {
        CTileAccess tile;
        // The stop flag is tested before a number is drawn. Relaxed order is enough, since a late
        // reading only lets one more tile through.
        for (size_t item; !stopped.load(std::memory_order_relaxed) && (item = next.fetch_add(1)) < tiles.size();) {
            const int32_t index = tiles[item];
            if (!bitmap.LockTile(index, tile, true)) continue;
            // The order is fixed: transfer must see the corrected and cut pixels. The first pass
            // to return false skips the rest and ends the whole run.
            const bool completed =
                (!correcting || !correcting->IsTileConcerned(index) || correcting->ProcessTile(tile, nullptr)) &&
                (!cutting || !cutting->IsTileConcerned(index) || cutting->ProcessTile(tile, nullptr)) &&
                transfer.ProcessTileOn(lane, tile, nullptr);
            // Marked even after a stopped pass, which may already have changed some pixels. The
            // area is read before Clear lets the tile go.
            tile.MarkDirty();
            const int64_t area = int64_t(tile.width) * tile.height;
            const int64_t done = donePixels.fetch_add(area) + area;
            tile.Clear();
            if (!completed)
                stopped.store(true);
            else if (thread == 0 && progress && !progress->SetProgress(std::min(1.0, double(done) / pixels)))
                stopped.store(true);
        }
    });
    return !stopped.load();
}

} // namespace Vantor
