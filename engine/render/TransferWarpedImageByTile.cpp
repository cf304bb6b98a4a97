/*
 * Copies warped tiles onto a larger bitmap by a fixed whole-pixel offset. Setup must succeed
 * first: it grows the target if needed, computes the offset and opens the view that the later
 * calls write through. Tiles then arrive either from the loop in TransferAllTiles or from outside
 * callers, one by one or per thread, and they all end in Composite, which clips to the target and
 * blends runs of pixels. Worker views are added after Setup, because Setup discards the old ones.
 */
#include "engine/render/TransferWarpedImageByTile.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PlacedBitmap.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

// Nearest whole number, halves up.
int32_t RoundHalfUp(double value) { return int32_t(std::floor(value + 0.5)); }

// Composites one run of pixels of a row onto the target's row.
template <class T, void (*Blend)(T*, T*), int PixelValues>
void CompositeRun(uint8_t* target, uint8_t* source, int32_t count)
{
    // The count is in pixels, while the pointers step by channel values, so grey kinds advance 2
    // values and RGBA kinds 4. Both rows must be of the same kind for the casts to hold.
    T* t = reinterpret_cast<T*>(target);
    T* s = reinterpret_cast<T*>(source);
    for (int32_t i = 0; i < count; ++i, t += PixelValues, s += PixelValues) Blend(t, s);
}

using RunFunction = void (*)(uint8_t*, uint8_t*, int32_t);

RunFunction GetRunFunction(PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return CompositeRun<uint8_t, BlendOverGrey8, 2>;
    case kPixelRGBA8: return CompositeRun<uint8_t, BlendOverRGBA8, 4>;
    case kPixelGrey16: return CompositeRun<uint16_t, BlendOverGrey16, 2>;
    case kPixelRGBA16: return CompositeRun<uint16_t, BlendOverRGBA16, 4>;
    default: return nullptr;
    }
}

} // namespace

bool CTransferWarpedImageByTile::Setup(CError& errors, CPlacedBitmap& target, const CDoubleRect& r)
{
    // Dropping the old views first means that a failed Setup leaves no target, so ProcessTile
    // returns false instead of writing into the previous one.
    m_target.Reset();
    m_workerTargets.clear();
    CMultiResolutionBitmap* bitmap = target.GetBitmap();
    const double s = target.GetScale();
    // Written as a negated comparison so that a NaN scale is refused along with 0 and negative
    // ones.
    if (!bitmap || !(s > 0)) {
        AddUnexpectedErrorIfNone(errors, "TransferWarpedImage");
        return false;
    }
    CDoubleRect box = target.GetQuadrilateral().GetBoundingBox();
    const double left = std::max(0.0, box.left - r.left), right = std::max(0.0, r.right - box.right);
    const double top = std::max(0.0, box.top - r.top), bottom = std::max(0.0, r.bottom - box.bottom);
    // Half a target pixel in output units, 0.25 at scale 2. Smaller overhangs round to 0 pixels
    // and need no new room.
    const double half = 0.5 / s;
    if (left > half || right > half || top > half || bottom > half) {
        const int32_t addLeft = RoundHalfUp(s * left), addRight = RoundHalfUp(s * right);
        const int32_t addTop = RoundHalfUp(s * top), addBottom = RoundHalfUp(s * bottom);
        // In place when the target's bitmap has room and nobody else holds it.
        CSmartPtr<CMultiResolutionBitmap> enlarged = bitmap->Enlarge(addBottom, addTop, addLeft, addRight, errors);
        if (!enlarged) return false;
        // The box grows by the whole pixels added, not out to r, which keeps the old pixels on
        // their grid: at scale 2 an overhang of 1.3 is 2.6 pixels, so 3 are added and the edge
        // moves by 1.5.
        box = {box.left - addLeft / s, box.top - addTop / s, box.right + addRight / s, box.bottom + addBottom / s};
        target.SetQuadrilateral(CQuadrilateral::FromRect(box));
        target.SetBitmap(enlarged.Get());
        // Enlarge may return another bitmap, so the view below has to be made on this one.
        bitmap = enlarged.Get();
    }

    // Each edge goes to the nearest whole target pixel. A warped image's rectangle lies on the same
    // grid as the target's, so its edges come out as whole numbers give or take rounding noise,
    // which must not move the image by a pixel either way.
    m_x0 = RoundHalfUp((r.left - box.left) * s);
    m_y0 = RoundHalfUp((r.top - box.top) * s);
    m_x1 = RoundHalfUp((r.right - box.left) * s);
    m_y1 = RoundHalfUp((r.bottom - box.top) * s);
    m_target = bitmap->CreateView(0, kTargetCache, 0);
    if (!m_target) {
        AddUnexpectedErrorIfNone(errors, "TransferWarpedImage");
        return false;
    }
    return true;
}

bool CTransferWarpedImageByTile::TransferAllTiles(CMultiResolutionBitmapView& source, IProgressNotifier* progress)
{
    CMultiResolutionBitmap& bitmap = *source.GetBitmap();
    const int32_t direction = bitmap.GetNextTraversalDirection();
    const double pixels = double(bitmap.GetWidth()) * bitmap.GetHeight();
    CTileTraversalOrder order = bitmap.GetTraversalOrder(0, direction);
    CFractionalProgressNotifier share(progress, 0, 0);
    double done = 0;
    bool completed = true;
    CTileAccess tile;
    for (; !order.IsAtEnd(); order.Next()) {
        // A tile that cannot be locked is skipped and does not count as a failure.
        if (!bitmap.LockTile(order.GetTile(), tile, true)) continue;
        const double part = pixels > 0 ? double(tile.width) * tile.height / pixels : 0;
        // Maps the tile's own 0 to 1 progress onto its share of the image. The minimum keeps
        // summed rounding errors from passing 1.
        share.SetRange(done, std::min(1.0, done + part));
        done += part;
        if (!ProcessTile(tile, progress ? &share : nullptr)) {
            completed = false;
            break;
        }
    }
    tile.Clear();
    // Stored after a stop as well, so the next pass turns round either way.
    bitmap.SetLastDirection(direction);
    if (m_target) m_target->GetBitmap()->SetLastDirection(direction);
    return completed;
}

bool CTransferWarpedImageByTile::AddWorkerViews(size_t threads)
{
    if (!m_target) return false;
    // Thread 0 has m_target, so 3 threads need 2 extra views. Views already present are counted,
    // and a repeated call adds only what is lacking.
    while (m_workerTargets.size() + 1 < threads) {
        CSmartPtr<CMultiResolutionBitmapView> view = m_target->GetBitmap()->CreateView(0, kTargetCache, 0);
        if (!view) return false;
        m_workerTargets.push_back(std::move(view));
    }
    return true;
}

bool CTransferWarpedImageByTile::ProcessTile(CTileAccess& tile, IProgressNotifier* progress)
{
    return m_target && Composite(*m_target, tile, progress);
}

bool CTransferWarpedImageByTile::ProcessTileOn(size_t thread, CTileAccess& tile, IProgressNotifier* progress)
{
    if (thread == 0) return ProcessTile(tile, progress);
    // Thread n uses element n - 1; a number without a view gives false.
    return thread <= m_workerTargets.size() && Composite(*m_workerTargets[thread - 1], tile, progress);
}

bool CTransferWarpedImageByTile::Composite(CMultiResolutionBitmapView& target, CTileAccess& tile,
                                           IProgressNotifier* progress) const
{
    if (tile.kind != target.GetPixelKind()) return false;
    const RunFunction run = GetRunFunction(tile.kind);
    if (!run) return false;
    const int32_t targetWidth = target.GetWidth(), targetHeight = target.GetHeight();
    // The source columns that land inside the target.
    const int32_t firstX = std::max(tile.left, -m_x0), endX = std::min(tile.right, targetWidth - m_x0);
    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        const int32_t ty = y + m_y0;
        // Rows above or below the target are skipped but still reported as progress.
        if (ty >= 0 && ty < targetHeight) {
            for (int32_t x = firstX; x < endX;) {
                CTileNode* node = target.LockTileAt(CIntPoint(x + m_x0, ty));
                // Without a target tile the rest of this row is given up, and the next row is
                // tried afresh.
                if (!node) break;
                // A run stops at the edge of the target tile: with 100 pixels left, target column
                // 250 and a tile ending at 256, 6 are blended before the next tile is locked.
                const int32_t count = std::min(endX - x, node->right - (x + m_x0));
                run(node->GetPixelAddressUnchecked(CIntPoint(x + m_x0, ty)),
                    tile.GetPixelAddressUnchecked(CIntPoint(x, y)), count);
                node->MarkDirty();
                x += count;
            }
        }
        // Rows blended before a stop remain in the target.
        if (progress && !progress->SetProgress(double(y + 1 - tile.top) / tile.height)) return false;
    }
    return true;
}

} // namespace Vantor
