/*
 * Fills the target by pulling: each target pixel is mapped to a place in the source and sampled
 * there, so enlarging leaves no holes and shrinking writes no pixel twice. The outer loops go over
 * the target's tiles and the inner ones over the pixels of one tile. A sample passes from the
 * source view through a small working buffer and a converter into the locked tile.
 */
#include "engine/bitmapio/LayerPixels.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

namespace Vantor::BitmapIOInternal {

namespace {

constexpr int32_t kCachedTiles = 4;
constexpr int32_t kRowsFromTheTop = 3; // traversal direction of the walk below

} // namespace

bool ResampleLayer(CMultiResolutionBitmap& source, CMultiResolutionBitmap& target, const CLinearFunction& map,
                   IProgressNotifier* progress)
{
    const CSmartPtr<CMultiResolutionBitmapView> from = source.CreateView(0, kCachedTiles, 0);
    const CSmartPtr<CMultiResolutionBitmapView> to = target.CreateView(0, kCachedTiles, 0);
    // False is kept for a stop asked through progress, so a missing view ends with true and an
    // untouched target.
    if (!from || !to) return true;
    // The sampler delivers working pixels; the prepared view stores them in its own kind.
    const PixelConverter fromWorking = to->GetFromWorkingConverter();
    if (!fromWorking) return true;

    const SAffineCoefficients m = map.GetForward();
    const double width = source.GetWidth();
    const double height = source.GetHeight();
    const CBitmapLevel& level = target.GetLevel(0);
    const double total = double(level.width) * double(level.height);
    double done = 0;
    alignas(16) float working[4]; // the largest working pixel

    for (int32_t row = 0; row < level.tilesDown; ++row) {
        for (int32_t column = 0; column < level.tilesAcross; ++column) {
            CIntPoint topLeft, bottomRight;
            level.GetTileBounds(row, column, topLeft, bottomRight);
            CTileNode* tile = to->LockTileAt(topLeft);
            if (!tile) continue;
            bool written = false;
            for (int32_t y = topLeft.y; y < bottomRight.y; ++y) {
                for (int32_t x = topLeft.x; x < bottomRight.x; ++x) {
                    const double u = m.a * x + m.b * y + m.c;
                    const double v = m.d * x + m.e * y + m.f;
                    // With a source width of 100, u = 99.9 is sampled and u = 100 leaves the pixel
                    // as it was.
                    if (!(u >= 0 && u < width && v >= 0 && v < height)) continue; // NaN too
                    from->SampleBicubic(u, v, working);
                    fromWorking(working, tile->GetPixelAddressUnchecked(CIntPoint(x, y)));
                    written = true;
                }
                // Counts the whole row, pixels outside the source included, so the fraction
                // follows the area walked and not the area drawn.
                done += bottomRight.x - topLeft.x;
                if (progress && !progress->SetProgress(done / total)) {
                    // Rows of this tile written before the stop still have to be marked as
                    // changed.
                    if (written) tile->MarkDirty();
                    return false;
                }
            }
            if (written) tile->MarkDirty();
        }
    }
    // Reached after a complete walk; a stopped one leaves both directions as they were.
    source.SetLastDirection(kRowsFromTheTop);
    target.SetLastDirection(kRowsFromTheTop);
    return true;
}

} // namespace Vantor::BitmapIOInternal
