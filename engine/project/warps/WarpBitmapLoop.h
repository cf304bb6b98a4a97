// The pixel loop of CWarp::WarpBitmap (not part of the module's interface). Each warp class runs it
// with its own non-virtual inverse map, so a pixel costs no virtual call and no allocation: every
// output pixel is pulled back into the source level and sampled there (bicubic or nearest), or left
// void when the source cannot show it or it falls outside the level.
//
// The output's tiles are shared out over the worker threads (ParallelFor.h), each reading the
// source through a view of its own; a pixel depends only on its own position, so the output is the
// same whatever the number of threads. The calling thread reports the progress of all of them.
#pragma once

#include "engine/foundation/ParallelFor.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Vantor::WarpInternal {

struct SWarpBitmapJob {
    CMultiResolutionBitmap* output = nullptr;
    CMultiResolutionBitmapView* view = nullptr; // the source level sampled
    int32_t direction = 0;                      // traversal direction of the output's tiles
    CDoublePoint origin;                        // output units of output pixel (0, 0)
    double outputScale = 1;                     // output pixels per output unit
    double levelFactor = 1;                     // scaled-source pixels per level pixel
    bool bicubic = false;
    PixelConverter converter = nullptr; // sample kind to output kind
    IProgressNotifier* progress = nullptr;
};

// Source coordinates from -0.01 up to 0 count as 0 (rounding at the first row and column).
inline constexpr double kWarpEdgeTolerance = -0.01;

// inverse(output point, source point&) -> bool. False when the notifier stopped the walk.
template <typename InverseMap>
bool FillWarpedTiles(const SWarpBitmapJob& job, InverseMap&& inverse)
{
    CMultiResolutionBitmap& output = *job.output;
    const double levelWidth = job.view->GetWidth();
    const double levelHeight = job.view->GetHeight();
    const int32_t outputBytes = output.GetBytesPerPixel();
    const double total = double(output.GetWidth()) * double(output.GetHeight());
    std::vector<int32_t> tiles;
    for (CTileTraversalOrder order = output.GetTraversalOrder(0, job.direction); !order.IsAtEnd(); order.Next())
        tiles.push_back(order.GetTile());
    const size_t threads = ParallelThreadCount(tiles.size());
    std::vector<CSmartPtr<CMultiResolutionBitmapView>> views{CSmartPtr<CMultiResolutionBitmapView>(job.view)};
    for (size_t i = 1; i < threads; ++i) {
        CSmartPtr<CMultiResolutionBitmapView> own = job.view->GetBitmap()->CreateView(
            job.view->GetLevelNumber(), job.view->GetCacheSize(), job.view->GetFlags());
        if (!own) break;
        views.push_back(own);
    }
    std::atomic<int64_t> done{0}; // output pixels
    std::atomic<bool> stopped{false};
    const auto fillTile = [&](size_t item, size_t worker) {
        if (stopped.load(std::memory_order_relaxed)) return;
        CMultiResolutionBitmapView& view = *views[worker];
        float working[4];
        CTileAccess tile;
        output.LockTile(tiles[item], tile, true);
        if (!tile.data) return;
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            if (worker == 0 && job.progress && !job.progress->SetProgress(double(done.load()) / total))
                return stopped.store(true), void();
            if (stopped.load(std::memory_order_relaxed)) return;
            const double outputY = job.origin.y + y / job.outputScale;
            uint8_t* target = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            for (int32_t x = tile.left; x < tile.right; ++x, target += outputBytes) {
                CDoublePoint source;
                if (!inverse(CDoublePoint{job.origin.x + x / job.outputScale, outputY}, source)) continue;
                double sx = source.x / job.levelFactor;
                double sy = source.y / job.levelFactor;
                // Written so that a NaN fails too.
                if (!(sx < levelWidth && sy < levelHeight && sx >= kWarpEdgeTolerance && sy >= kWarpEdgeTolerance))
                    continue;
                if (sx < 0) sx = 0;
                if (sy < 0) sy = 0;
                if (job.bicubic) {
                    view.SampleBicubic(sx, sy, working);
                    job.converter(working, target);
                } else if (const uint8_t* pixel = view.GetPixelAddressFast(CIntPoint(int32_t(sx), int32_t(sy)))) {
                    job.converter(pixel, target);
                }
            }
            done.fetch_add(tile.width);
        }
        tile.MarkDirty();
    };
    // Without a view for every thread, the calling thread does it all.
    if (views.size() == threads) {
        ParallelFor(tiles.size(), fillTile);
    } else {
        for (size_t item = 0; item < tiles.size(); ++item) fillTile(item, 0);
    }
    return !stopped.load();
}

} // namespace Vantor::WarpInternal
