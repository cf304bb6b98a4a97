// Automatic positioning of a mosaic, row by row: the first image of the first row stays on its
// own frame, the first image of each further row is searched below the first image of the row
// before, and every other image to the right of the one before it, each found by correlation and
// turned and moved onto the place found. After the search the result is rendered (refining the
// positions) and the vertex flags are laid into the overlaps found.
#include "engine/alignment/FindPosition.h"
#include "engine/alignment/PositionSearchParameters.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"

#include <vector>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;
using Execution::CImageRow;

// Progress text: "Positioning images automatically".
constexpr int32_t kMessageAutoStitching = 10016;

// The composite's view keeps this many tiles.
constexpr int32_t kCompositeViewCache = 4;

CDoublePoint MiddleOf(const CQuadrilateral& q)
{
    return {(q.topLeft.x + q.topRight.x + q.bottomLeft.x + q.bottomRight.x) / 4,
            (q.topLeft.y + q.topRight.y + q.bottomLeft.y + q.bottomRight.y) / 4};
}

} // namespace

bool CProjectMosaicStitching::AutoStitch(CContext& context)
{
    // The search spreads shared flags along the overlaps as it goes; vertex flags keep their
    // places until the overlaps are final (and a preview leaves them alone).
    struct SKept {
        CSmartPtr<CFlagLocation> location;
        CDoublePoint position;
        uint32_t state;
    };
    std::vector<SKept> kept;
    for (const auto& [key, flag] : GetFlags().GetFlags())
        for (const CSmartPtr<CFlagLocation>& location : flag->GetLocations())
            kept.push_back({location, location->GetPosition(), location->GetState()});
    context.PrepareThumbnailSources();
    const bool searched = AutoStitchRows(context);
    for (const SKept& entry : kept) entry.location->SetPosition(entry.position, entry.state);
    if (!searched) return false;
    context.StorePositions();
    if (!RenderResult(context, 1)) return false;
    if (!context.IsPreview()) ProcessNeighbourPairs(context);
    return true;
}

bool CProjectMosaicStitching::AutoStitchRows(CContext& context)
{
    CProgressNotifier* progress = context.GetProgress();
    if (progress) progress->RestartById(kMessageAutoStitching);
    const auto& rows = context.GetRows();
    const double count = double(rows.size());
    for (size_t h = 0; h < rows.size(); ++h) {
        CFractionalProgressNotifier part(progress, double(h) / count, double(h + 1) / count);
        if (!AutoStitchRowPairs(context, *rows[h], h > 0 ? rows[h - 1].Get() : nullptr, &part)) return false;
    }
    return true;
}

bool CProjectMosaicStitching::AutoStitchRowPairs(CContext& context, CImageRow& row, CImageRow* previous,
                                                 IProgressNotifier* progress)
{
    const auto& entries = row.entries;
    if (entries.empty()) return true;
    const double m = double(entries.size());
    CImageInfo& first = *entries.front();
    {
        CFractionalProgressNotifier part(progress, 0, 1 / m);
        if (previous && !previous->entries.empty()) {
            if (!AutoStitchPair(context, *previous->entries.front(), first, kGridDown, kMaskRowBefore, &part))
                return false;
        } else {
            ReportImagePosition(first, std::nullopt);
            if (IsTerminated()) return false;
            const CPlacedBitmap thumbnail = first.GetBWThumbnail(context, &part);
            if (IsTerminated() || !thumbnail.GetBitmap()) return false;
            CSmartPtr<CMultiResolutionBitmapView> view = thumbnail.GetBitmap()->CreateView(0, kCompositeViewCache, 0);
            if (!view || !TransferWarpedImage(context, context.GetAutoStitchComposite(), *view,
                                              thumbnail.GetQuadrilateral().GetBoundingBox(), nullptr))
                return false;
        }
    }
    const int32_t mask = previous ? kMaskColumnBefore + kMaskRowBefore : kMaskColumnBefore;
    for (size_t j = 1; j < entries.size(); ++j) {
        CFractionalProgressNotifier part(progress, double(j) / m, double(j + 1) / m);
        if (!AutoStitchPair(context, *entries[j - 1], *entries[j], kGridRight, mask, &part)) return false;
    }
    return true;
}

void CProjectMosaicStitching::PrepareSearchParameters(CContext& context, const CPlacedBitmap& composite,
                                                      CImageInfo& image, int32_t direction, int32_t mask,
                                                      int32_t level, CPositionSearchParameters& parameters)
{
    CProjectPanoramaStitching::PrepareSearchParameters(context, composite, image, direction, mask, level, parameters);
    if (level != 0) return;
    // The reference as the panorama finds it: the image the search direction comes from.
    static constexpr int32_t kReferenceDirection[4] = {kGridDown, kGridUp, kGridRight, kGridLeft};
    if (direction < 0 || direction > 3) return;
    if (CImageInfo* reference = context.FindNeighbourImageInfo(image.GetImageNumber(), kReferenceDirection[direction]))
        parameters.centre = composite.MakeRelativePoint(MiddleOf(reference->GetImagePosition().GetCorners()));
}

bool CProjectMosaicStitching::SetImageCentreFromPoint(CContext& context, const CPlacedBitmap& composite,
                                                      CImageInfo& image, const CDoublePoint& point, double angle)
{
    const CDoublePoint target = composite.MapPixelToOutput(point);
    const CIntPoint size = image.GetImageSize();
    CQuadrilateral corners;
    if (FindMosaicCornerTransform(*this, context.GetErrors(), image.GetImageNumber(), image.GetDistortedCentre(context),
                                  size.x, size.y, target, angle, corners, false)) {
        image.GetImagePosition().SetQuadrilateral(corners);
            return true;
    }
    AddUnexpectedErrorIfNone(context.GetErrors(), image.GetImageNumber().GetText());
    return false;
}

void CProjectMosaicStitching::ProcessNeighbourPairs(CContext& context)
{
    for (const auto& [key, flag] : GetFlags().GetFlags()) {
        struct SLocation {
            CFlagLocation* location;
            CImageInfo* info;
            int32_t code;
        };
        std::vector<SLocation> locations;
        CDoubleRect overlap;
        for (const CSmartPtr<CFlagLocation>& location : flag->GetLocations()) {
            CImageInfo* info = context.FindImageInfoBySerial(location->GetImageSerial());
            if (!info) continue;
            const CDoubleRect box = info->GetImagePosition().GetCorners().GetBoundingBox();
            overlap = locations.empty() ? box : overlap.Intersect(box);
            locations.push_back({location.Get(), info, GetVertexCode(info->GetImageNumber(), flag->GetKey())});
        }
        if (locations.empty()) continue;
        CDoublePoint centre((overlap.left + overlap.right) / 2, (overlap.top + overlap.bottom) / 2);
        if (locations.size() == 2) {
            const int32_t bits = locations[0].code & locations[1].code;
            const double width = overlap.right - overlap.left, height = overlap.bottom - overlap.top;
            if (locations[0].info->GetImageNumber().GetRowIndex() == locations[1].info->GetImageNumber().GetRowIndex()) {
                if (bits & 1) centre.y += height / 3;
                else if (bits & 2) centre.y -= height / 3;
            } else {
                if (bits & 4) centre.x += width / 3;
                else if (bits & 8) centre.x -= width / 3;
            }
        }
        for (const SLocation& entry : locations) {
            CDoublePoint source;
            if (entry.info->MapOutputToImage(centre, source)) entry.location->SetPosition(source, 0);
        }
    }
}

} // namespace Vantor
