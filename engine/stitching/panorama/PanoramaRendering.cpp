// The rendering of a panorama's result: placedResult sized to the union of the images, then each
// image warped, colour-corrected, cut along its seams and composited tile by tile.
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/project/warps/Warp.h"
#include "engine/render/ParallelTilePasses.h"
#include "engine/render/TransferWarpedImageByTile.h"
#include "engine/render/colour/ColorCorrectionApplier.h"
#include "engine/render/seams/Blend.h"
#include "engine/stitching/BlendSeams.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;
using Execution::CImageRow;

// "Blending image %1".
constexpr int32_t kMessageBlendingImage = 10112;
// "Warping image %1".
constexpr int32_t kMessageWarpingImage = 10113;
// "Computing colour corrections".
constexpr int32_t kMessageComputingColorCorrections = 10319;
// Warning, "%1" the image: its position could not be refined; it stays where it was.
constexpr int32_t kMessagePositionNotRefined = 10184;

// The effective flag count with which an image is neither colour-corrected nor blended.
constexpr uint32_t kFlagsWithoutCorrections = 101;
// Beyond this many tiles of a warped image, progress is reported between tiles only.
constexpr int32_t kTilesWithProcessorProgress = 20;
// Progress weights of the three passes over one tile.
constexpr double kApplierWeight = 50, kBlendWeight = 10, kTransferWeight = 15;
// Share of an image's progress taken by the refining searches of render mode 1.
constexpr double kSearchShare = 5.0 / 20;
// The automatic search widens the bounds by this fraction on each side.
constexpr double kSearchMargin = 0.03;

double Snap(double value, double scale) { return std::round(value * scale) / scale; }

CDoubleRect SnapRect(const CDoubleRect& r, double scale)
{
    return {Snap(r.left, scale), Snap(r.top, scale), Snap(r.right, scale), Snap(r.bottom, scale)};
}

// Bitmaps the run keeps but reads no more for a while go to the scratch files (read back when
// asked for), so that its memory does not grow with the number of images.
void WriteOut(CMultiResolutionBitmap* bitmap)
{
    if (bitmap) bitmap->GetTileStore().WriteOutTiles();
}

// An image composited into the result: its warped image is kept for the result's layers only, and
// its source (which the colour correction may have read again) is done with.
bool WriteOutRenderedImage(bool completed, CMultiResolutionBitmap& warped, CMultiResolutionBitmap& source)
{
    if (completed) {
        WriteOut(&warped);
        WriteOut(&source);
    }
    return completed;
}

} // namespace

bool CProjectPanoramaStitching::RenderResult(CContext& context, int32_t mode)
{
    IWarp* warp = context.GetWarp();
    if (!warp) {
        AddUnexpectedErrorIfNone(context.GetErrors(), "RenderResult");
        return false;
    }
    warp->SetScale(context.GetResultScale());
    const double s = warp->GetScale();
    const CDoubleRect bounds = ComputeOutputBounds(context);
    const CIntPoint size(int32_t(std::floor((bounds.right - bounds.left) * s + 0.5)),
                         int32_t(std::floor((bounds.bottom - bounds.top) * s + 0.5)));
    // After the automatic search the refining searches move the images and the result grows.
    const PixelKind kind = context.GetWorkingPixelKind();
    CSmartPtr<CMultiResolutionBitmap> bitmap =
        mode == 1 ? CMultiResolutionBitmap::CreateWithSlack(size, kind, context.GetTileMemory(), context.GetErrors())
                  : CMultiResolutionBitmap::Create(size, kind, CMultiResolutionBitmap::kLevel0Only,
                                                   context.GetTileMemory(), context.GetErrors());
    if (!bitmap) return false;
    CPlacedBitmap& result = context.GetPlacedResult();
    result.SetQuadrilateral(CQuadrilateral::FromRect(bounds));
    result.SetScale(s);
    result.SetBitmap(bitmap.Get());
    bitmap.Reset(); // held by the placed result alone, it can grow in place

    if (GetAdjustColors()) {
        ComputeColorCorrections(context);
        // Read again only where an image's correction against a farther one is chained.
        for (const auto& row : context.GetRows())
            for (const auto& entry : row->entries) WriteOut(entry->GetColorCorrectionCache().placed.GetBitmap());
        if (IsTerminated()) return false;
    }
    if (mode == 1) {
        CPlacedBitmap& search = context.GetAutoStitchComposite();
        CPlacedBitmap& thumbnails = context.GetThumbnailComposite();
        CMultiResolutionBitmap* searched = search.GetBitmap();
        CSmartPtr<CMultiResolutionBitmap> composite =
            searched ? CMultiResolutionBitmap::Create({searched->GetWidth(), searched->GetHeight()},
                                                      context.GetCompositePixelKind(), CMultiResolutionBitmap::kLevel0Only,
                                                      context.GetTileMemory(), context.GetErrors())
                     : nullptr;
        if (!composite) {
            AddUnexpectedErrorIfNone(context.GetErrors(), "RenderResult");
            return false;
        }
        thumbnails.SetQuadrilateral(search.GetQuadrilateral());
        thumbnails.SetScale(search.GetStoredScale());
        thumbnails.SetBitmap(composite.Get());
        WriteOut(searched); // the rendering's searches look in the thumbnails' composite
    }

    const auto& rows = context.GetRows();
    size_t main = 0;
    while (main < rows.size() && rows[main].Get() != context.GetMainRow()) ++main;
    if (main == rows.size()) return DropResultSlack(context); // no images
    bool rendered = true;
    for (size_t r = main; rendered && r < rows.size(); ++r)
        rendered = RenderRow(context, r == main ? 0 : 4, *rows[r], r == main ? nullptr : rows[r - 1].Get(), mode);
    for (size_t r = main; rendered && r-- > 0;) rendered = RenderRow(context, 8, *rows[r], rows[r + 1].Get(), mode);
    // Every correction is measured: only the rendered images are still wanted.
    for (const auto& row : rows)
        for (const auto& entry : row->entries) {
            entry->ReleaseColorCorrectedImage();
            entry->ReleaseThumbnails();
        }
    WriteOut(context.GetThumbnailComposite().GetBitmap());
    return rendered && DropResultSlack(context);
}

bool CProjectPanoramaStitching::DropResultSlack(CContext& context)
{
    CPlacedBitmap& result = context.GetPlacedResult();
    CMultiResolutionBitmap* grown = result.GetBitmap();
    if (!grown || !grown->HasSlack()) return true;
    // The result leaves the rendering: a copy without the slack its growth kept, in the same state.
    const int32_t direction = grown->GetLastDirection();
    CSmartPtr<CMultiResolutionBitmap> tight =
        grown->CropOrExtend(0, 0, 0, 0, grown->GetFlags(), context.GetErrors(), nullptr);
    if (!tight) return false;
    tight->SetLastDirection(direction);
    result.SetBitmap(tight.Get());
    return true;
}

CDoubleRect CProjectPanoramaStitching::ComputeOutputBounds(CContext& context)
{
    const double s = context.GetWarp() ? context.GetWarp()->GetScale() : context.GetResultScale();
    CDoubleRect bounds{0, 0, 0, 0};
    for (const auto& row : context.GetRows())
        for (const auto& entry : row->entries) bounds = bounds.Union(SnapRect(entry->GetExtent(), s));
    if (GetEffectiveNumberOfFlagsToUse() == 0) {
        // The margins are room for the searches, never the reason a result that fits is refused:
        // they shrink to what the side limits leave (less a pixel for the snapping).
        const SBitmapSizeLimits limits = GetBitmapSizeLimits();
        const double w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
        const double dx = std::clamp((double(limits.maximumWidth) - 1) / s - w, 0.0, 2 * kSearchMargin * w) / 2;
        const double dy = std::clamp((double(limits.maximumHeight) - 1) / s - h, 0.0, 2 * kSearchMargin * h) / 2;
        bounds = SnapRect({bounds.left - dx, bounds.top - dy, bounds.right + dx, bounds.bottom + dy}, s);
    }
    return bounds;
}

void CProjectPanoramaStitching::ComputeColorCorrections(CContext& context)
{
    CProgressNotifier* progress = context.GetProgress();
    if (progress) progress->RestartById(kMessageComputingColorCorrections);
    const double share = GetImageCount() > 0 ? 1.0 / GetImageCount() : 1.0;
    const bool wrapping = GetWrapping360();
    const double scale = context.GetResultScale();
    std::vector<CColorPlacementPoint>& anchors = context.GetColorCorrectionAnchors();
    anchors.clear();
    int32_t corrected = 0;
    for (const auto& row : context.GetRows()) {
        for (size_t i = 0; i < row->entries.size(); ++i) {
            CImageInfo& entry = *row->entries[i];
            if (!(wrapping && i + 1 == row->entries.size())) {
                CFractionalProgressNotifier part(progress, corrected * share, std::min(1.0, (corrected + 1) * share));
                ++corrected;
                entry.GetColorCorrectedImage(context, progress ? &part : nullptr);
                if (IsTerminated()) return;
            }
            const CDoublePoint centre = entry.GetPositionCentre();
            const double s = entry.GetEffectiveScale(scale);
            anchors.push_back({false, {centre.x * s, centre.y * s}, &entry});
        }
    }
    if (!wrapping) return;
    for (const auto& row : context.GetRows()) {
        const auto& entries = row->entries;
        if (entries.size() < 3) continue;
        const CDoublePoint first = entries.front()->GetPositionCentre(), last = entries.back()->GetPositionCentre();
        const CDoublePoint d{last.x - first.x, last.y - first.y};
        for (size_t i = 1; i + 1 < entries.size(); ++i) {
            CImageInfo& entry = *entries[i];
            const CDoublePoint centre = entry.GetPositionCentre();
            const double s = entry.GetEffectiveScale(scale);
            anchors.push_back({true, {(centre.x + d.x) * s, (centre.y + d.y) * s}, &entry});
            anchors.push_back({true, {(centre.x - d.x) * s, (centre.y - d.y) * s}, &entry});
        }
    }
}

bool CProjectPanoramaStitching::RenderRow(CContext& context, int32_t rowMode, CImageRow& row, CImageRow* neighbourRow,
                                          int32_t renderMode)
{
    int32_t direction = rowMode == 0 ? 3 : rowMode == 4 ? 1 : 0;
    uint32_t mask = uint32_t(rowMode);
    for (size_t i = 0; i < row.entries.size(); ++i) {
        CImageInfo& entry = *row.entries[i];
        uint32_t entryMask = mask;
        if (GetWrapping360() && neighbourRow && !neighbourRow->entries.empty() && i + 1 == row.entries.size() &&
            entry.IsClone()) {
            // The closing clone is tied to the neighbour row across the seam.
            const CImagePosition& first = row.entries.front()->GetImagePosition();
            const CDoublePoint d = first.GetCentre() - neighbourRow->entries.front()->GetImagePosition().GetCentre();
            const CDoublePoint target = neighbourRow->entries.back()->GetImagePosition().GetCentre() + d;
            CImagePosition& position = entry.GetImagePosition();
            position.SetRoll(first.GetRoll());
            const CDoublePoint centre = position.GetCentre();
            if (std::abs(centre.x - target.x) >= 1e-8 || std::abs(centre.y - target.y) > 1e-8 ||
                position.GetTilt() != centre.y)
                position.SetCentreLinked(target);
            entryMask = 0;
        }
        if (!RenderImage(context, direction, entryMask, entry, renderMode)) return false;
        if (i == 0) {
            mask |= CBlend::kColumnBefore;
            direction = 3;
        }
    }
    return true;
}

bool CProjectPanoramaStitching::RenderImage(CContext& context, int32_t direction, uint32_t mask, CImageInfo& image,
                                            int32_t renderMode)
{
    if (IsTerminated()) return false;
    const CSmartPtr<CMultiResolutionBitmap> source = image.GetBitmap(context);
    if (!source || IsTerminated()) return false;
    CError& errors = context.GetErrors();
    CProgressNotifier* progress = context.GetProgress();
    const std::string number = image.GetImageNumber().GetText();
    if (progress) progress->Restart(CMessageText(kMessageWarpingImage, number));
    const double u = renderMode == 1 ? kSearchShare : 0;
    CFractionalProgressNotifier part(progress, 0, 0);
    IProgressNotifier* partOrNone = progress ? &part : nullptr;

    // A further row keeps one tilt while it is refined, as its search gave it one: its first
    // image's tilt follows the latitude the refinements find, and each other image takes its left
    // neighbour's tilt before its own searches. An image rendered at a tilt other than its row's
    // comes out bent, and the next image would be matched against the bend.
    CImagePosition& position = image.GetImagePosition();
    const bool rowTilt = renderMode == 1 && (mask & (kMaskRowBefore | kMaskRowAfter)) != 0 &&
                         position.GetPlacementKind() == EPlacementKind::Spherical &&
                         !position.IsTiltLinkedToLatitude();
    if (rowTilt && (mask & kMaskColumnBefore))
        if (CImageInfo* left = context.FindNeighbourImageInfo(image.GetImageNumber(), kGridLeft))
            position.SetTilt(left->GetImagePosition().GetTilt());

    if (renderMode == 1) {
        if (mask != 0) {
            part.SetRange(0, u / 11);
            if (SearchImagePosition(context, image, direction, int32_t(mask), 1, partOrNone) == -1)
                errors.AddWarningFormatted(kMessagePositionNotRefined, number);
            if (IsTerminated()) return false;
            if (context.GetReducedScale() < context.GetResultScale()) {
                part.SetRange(u / 11, 6 * u / 11);
                if (SearchImagePosition(context, image, direction, int32_t(mask), 2, partOrNone) == -1)
                    errors.AddWarningFormatted(kMessagePositionNotRefined, number);
                if (IsTerminated()) return false;
            }
        }
        if (rowTilt && !(mask & kMaskColumnBefore)) position.SetTilt(position.GetCentre().y);
        part.SetRange(mask != 0 ? 6 * u / 11 : 0, u);
        const CPlacedBitmap thumbnail = image.GetBWThumbnail(context, partOrNone);
        if (!thumbnail.GetBitmap()) return false;
        const CSmartPtr<CMultiResolutionBitmapView> view =
            thumbnail.GetBitmap()->CreateView(0, CTransferWarpedImageByTile::kTargetCache, 0);
        if (!view || !TransferWarpedImage(context, context.GetThumbnailComposite(), *view,
                                          thumbnail.GetQuadrilateral().GetBoundingBox(), nullptr))
            return false;
        image.ReleaseThumbnails(); // its searches are done
    }

    part.SetRange(u, 1);
    const CPlacedBitmap warped = image.GetWarpedImage(context, partOrNone);
    if (!warped.GetBitmap() || IsTerminated()) return false;
    CMultiResolutionBitmap& bitmap = *warped.GetBitmap();

    CTransferWarpedImageByTile transfer;
    if (!transfer.Setup(errors, context.GetPlacedResult(), warped.GetQuadrilateral().GetBoundingBox())) return false;
    CColorCorrectionApplier applier;
    CBlend blend;
    IBitmapTileProcessor* correcting = nullptr;
    IBitmapTileProcessor* cutting = nullptr;
    if (GetEffectiveNumberOfFlagsToUse() != kFlagsWithoutCorrections) {
        if (GetAdjustColors()) {
            if (!applier.Compute(context, image, warped)) return false;
            correcting = applier.GetActiveProcessor();
        }
        if (GetImageBlending() != 0) {
            if (!Execution::ComputeBlendSeams(context, blend, warped, mask, image)) return false;
            cutting = blend.GetActiveProcessor();
        }
    }

    if (progress) {
        progress->SetText(CMessageText(kMessageBlendingImage, number));
        if (!progress->SetProgress(0)) return false;
    }
    const int32_t traversal = bitmap.GetNextTraversalDirection();
    CTileTraversalOrder order = bitmap.GetTraversalOrder(0, traversal);
    if (const size_t lanes = GetTilePassThreadCount(size_t(order.GetCount()), context.GetTileMemory()); lanes > 1) {
        std::vector<int32_t> tiles;
        tiles.reserve(size_t(order.GetCount()));
        for (; !order.IsAtEnd(); order.Next()) tiles.push_back(order.GetTile());
        part.SetRange(0, 1);
        const bool completed =
            RunTilePassesInParallel(bitmap, tiles, correcting, cutting, transfer, lanes, progress ? &part : nullptr);
        bitmap.SetLastDirection(traversal);
        return WriteOutRenderedImage(completed, bitmap, *source);
    }
    const bool betweenTiles = order.GetCount() > kTilesWithProcessorProgress;
    const double pixels = std::max(1.0, double(bitmap.GetWidth()) * bitmap.GetHeight());
    double done = 0;
    bool completed = true;
    CTileAccess tile;
    for (; completed && !order.IsAtEnd(); order.Next()) {
        const int32_t index = order.GetTile();
        if (!bitmap.LockTile(index, tile, true)) continue;
        const double share = double(tile.width) * tile.height / pixels;
        const bool correct = correcting && correcting->IsTileConcerned(index);
        const bool cut = cutting && cutting->IsTileConcerned(index);
        const double total = (correct ? kApplierWeight : 0) + (cut ? kBlendWeight : 0) + kTransferWeight;
        double at = done;
        const auto pass = [&](IBitmapTileProcessor& processor, double weight) {
            const double end = std::min(1.0, at + share * weight / total);
            part.SetRange(at, end);
            at = end;
            return processor.ProcessTile(tile, progress && !betweenTiles ? &part : nullptr);
        };
        completed = (!correct || pass(*correcting, kApplierWeight)) && (!cut || pass(*cutting, kBlendWeight)) &&
                    pass(transfer, kTransferWeight);
        tile.MarkDirty();
        done += share;
        if (completed && betweenTiles && progress && !progress->SetProgress(std::min(1.0, done))) completed = false;
    }
    tile.Clear();
    bitmap.SetLastDirection(traversal);
    return WriteOutRenderedImage(completed, bitmap, *source);
}

bool CProjectPanoramaStitching::TransferWarpedImage(CContext& context, CPlacedBitmap& target,
                                                    CMultiResolutionBitmapView& source,
                                                    const CDoubleRect& sourceRectangle, IProgressNotifier* progress)
{
    CTransferWarpedImageByTile transfer;
    if (!transfer.Setup(context.GetErrors(), target, sourceRectangle) || !transfer.TransferAllTiles(source, progress))
        return false;
    if (GetLog()) {
        WriteReport("warpedBitmap=\"%s\"\r\n", source.GetFingerprint().c_str());
        const char* name = &target == &context.GetAutoStitchComposite() ? "thumbnailPanoramaCheckSum" : "panoramaCheckSum";
        WriteReport("%s=\"%s\"\r\n", name, target.GetDescription().c_str());
    }
    return true;
}

} // namespace Vantor
