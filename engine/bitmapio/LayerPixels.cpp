#include "engine/bitmapio/LayerPixels.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <cmath>
#include <cstring>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr int32_t kCachedTiles = 4;

} // namespace

bool ResampleLayer(CMultiResolutionBitmap& source, CMultiResolutionBitmap& target, const CLinearFunction& map,
                   IProgressNotifier* progress)
{
    const CSmartPtr<CMultiResolutionBitmapView> from = source.CreateView(0, kCachedTiles, 0);
    const CSmartPtr<CMultiResolutionBitmapView> to = target.CreateView(0, kCachedTiles, 0);
    if (!from || !to) return true;
    // Pixels pass through the working kind, the form in which samplers deliver them.
    const PixelConverter toWorking = from->GetToWorkingConverter();
    const PixelConverter fromWorking = to->GetFromWorkingConverter();
    if (!toWorking || !fromWorking) return true;

    const SAffineCoefficients m = map.GetForward();
    const double width = source.GetWidth();
    const double height = source.GetHeight();
    const CBitmapLevel& level = target.GetLevel(0);
    const double total = double(level.width) * double(level.height);
    double done = 0;
    alignas(16) uint8_t working[16]; // the largest working pixel: four floats

    for (int32_t row = 0; row < level.tilesDown; ++row) {
        for (int32_t column = 0; column < level.tilesAcross; ++column) {
            CIntPoint topLeft, bottomRight;
            level.GetTileBounds(row, column, topLeft, bottomRight);
            CTileNode* tile = to->LockTileAt(topLeft);
            if (!tile) continue;
            bool written = false;
            for (int32_t y = topLeft.y; y < bottomRight.y; ++y) {
                const double cy = y + 0.5;
                for (int32_t x = topLeft.x; x < bottomRight.x; ++x) {
                    // The maps go between pixel edges, so the pixel's centre is mapped.
                    const double cx = x + 0.5;
                    const double u = m.a * cx + m.b * cy + m.c;
                    const double v = m.d * cx + m.e * cy + m.f;
                    if (!(u >= 0 && u < width && v >= 0 && v < height)) continue; // NaN too
                    const uint8_t* pixel = from->GetPixelAddressFast(CIntPoint(int32_t(u), int32_t(v)));
                    if (!pixel) continue;
                    toWorking(pixel, working);
                    fromWorking(working, tile->GetPixelAddressUnchecked(CIntPoint(x, y)));
                    written = true;
                }
                done += bottomRight.x - topLeft.x;
                if (progress && !progress->SetProgress(done / total)) {
                    if (written) tile->MarkDirty();
                    return false;
                }
            }
            if (written) tile->MarkDirty();
        }
    }
    return true;
}

CSmartPtr<CMultiResolutionBitmap> TurnBitmap270(CMultiResolutionBitmap& source, CError& errors,
                                                IProgressNotifier* progress)
{
    const int32_t sourceWidth = source.GetWidth();
    CSmartPtr<CMultiResolutionBitmap> target =
        CMultiResolutionBitmap::Create(CIntPoint(source.GetHeight(), sourceWidth), source.GetPixelKind(),
                                       source.GetFlags(), source.GetTileStore().GetManager(), errors);
    if (!target) return nullptr;
    const CSmartPtr<CMultiResolutionBitmapView> from = source.CreateView(0, kCachedTiles, 0);
    const CSmartPtr<CMultiResolutionBitmapView> to = target->CreateView(0, kCachedTiles, 0);
    if (!from || !to) return nullptr;

    const size_t bytes = size_t(from->GetBytesPerPixel());
    const CBitmapLevel& level = target->GetLevel(0);
    for (int32_t row = 0; row < level.tilesDown; ++row) {
        for (int32_t column = 0; column < level.tilesAcross; ++column) {
            CIntPoint topLeft, bottomRight;
            level.GetTileBounds(row, column, topLeft, bottomRight);
            CTileNode* tile = to->LockTileAt(topLeft);
            if (!tile) continue;
            // A target tile takes a block of at most four source tiles, which the cache holds.
            for (int32_t y = topLeft.y; y < bottomRight.y; ++y) {
                uint8_t* out = tile->GetPixelAddressUnchecked(CIntPoint(topLeft.x, y));
                for (int32_t x = topLeft.x; x < bottomRight.x; ++x, out += bytes) {
                    const uint8_t* pixel = from->GetPixelAddressFast(CIntPoint(sourceWidth - 1 - y, x));
                    if (pixel) std::memcpy(out, pixel, bytes);
                }
            }
            tile->MarkDirty();
            if (target->KeepsPyramid()) target->PropagateTile(0, tile->slot, nullptr);
        }
        if (progress && !progress->SetProgress(double(row + 1) / level.tilesDown)) return nullptr;
    }
    return target;
}

} // namespace Vantor::BitmapIOInternal
