// The pixel loop of CWarp::WarpBitmap (not part of the module's interface). Each warp class runs it
// with its own non-virtual inverse map, so a pixel costs no virtual call and no allocation: every
// output pixel is pulled back into the source level and sampled there (bicubic or nearest), or left
// void when the source cannot show it or it falls outside the level.
#pragma once

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"

#include <cstdint>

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
    CMultiResolutionBitmapView& view = *job.view;
    const double levelWidth = view.GetWidth();
    const double levelHeight = view.GetHeight();
    const int32_t outputBytes = output.GetBytesPerPixel();
    const double total = double(output.GetWidth()) * double(output.GetHeight());
    double done = 0;
    float working[4];
    CTileAccess tile;
    for (CTileTraversalOrder order = output.GetTraversalOrder(0, job.direction); !order.IsAtEnd(); order.Next()) {
        output.LockTile(order.GetTile(), tile, true);
        if (!tile.data) continue;
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            if (job.progress && !job.progress->SetProgress(done / total)) return false;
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
            done += tile.width;
        }
        tile.MarkDirty();
    }
    return true;
}

} // namespace Vantor::WarpInternal
