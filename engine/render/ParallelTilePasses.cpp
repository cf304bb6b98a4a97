#include "engine/render/ParallelTilePasses.h"

#include "engine/foundation/ParallelFor.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/render/TransferWarpedImageByTile.h"

#include <algorithm>
#include <atomic>

namespace Vantor {

bool RunTilePassesInParallel(CMultiResolutionBitmap& bitmap, const std::vector<int32_t>& tiles,
                             IBitmapTileProcessor* correcting, IBitmapTileProcessor* cutting,
                             CTransferWarpedImageByTile& transfer, IProgressNotifier* progress)
{
    const size_t threads = ParallelThreadCount(tiles.size());
    if (!transfer.AddWorkerViews(threads)) return false;
    const double pixels = std::max(1.0, double(bitmap.GetWidth()) * bitmap.GetHeight());
    std::vector<CTileAccess> access(threads);
    std::atomic<int64_t> donePixels{0};
    std::atomic<bool> stopped{false};
    ParallelFor(tiles.size(), [&](size_t item, size_t thread) {
        if (stopped.load(std::memory_order_relaxed)) return;
        const int32_t index = tiles[item];
        CTileAccess& tile = access[thread];
        if (!bitmap.LockTile(index, tile, true)) return;
        const bool completed = (!correcting || !correcting->IsTileConcerned(index) ||
                                correcting->ProcessTile(tile, nullptr)) &&
                               (!cutting || !cutting->IsTileConcerned(index) || cutting->ProcessTile(tile, nullptr)) &&
                               transfer.ProcessTileOn(thread, tile, nullptr);
        tile.MarkDirty();
        const int64_t done = donePixels.fetch_add(int64_t(tile.width) * tile.height) + int64_t(tile.width) * tile.height;
        tile.Clear();
        if (!completed) stopped.store(true);
        else if (thread == 0 && progress && !progress->SetProgress(std::min(1.0, double(done) / pixels)))
            stopped.store(true);
    });
    return !stopped.load();
}

} // namespace Vantor
