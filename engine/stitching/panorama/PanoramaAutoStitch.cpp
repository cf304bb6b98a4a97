// Automatic positioning of a panorama, row by row: the main row from its first image to the right,
// then the rows after it and the rows before it, each image searched next to an image already in
// the auto-stitch composite and its own thumbnail added to the composite before the next search.
// Then the result is rendered, refining the positions, and flags are laid into the overlaps.
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/MainRowBend.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;
using Execution::CImageRow;

// Progress text: "Positioning images automatically".
constexpr int32_t kMessageAutoStitching = 10016;
// Log: "%1" image, longitude, latitude, tilt and roll of a spherical position.
constexpr int32_t kMessageSphericalPosition = 10311;
// Log: "%1" image, first corner, last corner and roll of a planar position.
constexpr int32_t kMessagePlanarPosition = 10312;


// A levelled main row is said to bend when it stands for a camera tilted by at least this many
// degrees and its bend reaches across at least this many pixels of the searches' images (a search
// places an image to about a pixel). Less tilt is left alone: the rolls of the views, which the
// search does not turn, bend a row of three as much as 5 degrees of tilt do (the examples).
constexpr double kLeastTiltOfABentRow = 8;
constexpr double kLeastSagOfABentRow = 2;

bool Terminated(CContext& context) { return context.GetProject().IsTerminated(); }

void SetRollAndTiltOf(CImageInfo& image, double roll, double tilt)
{
    CImagePosition& position = image.GetImagePosition();
    position.SetTilt(tilt);
    position.SetRoll(roll);
}

size_t MainRowIndex(const CContext& context)
{
    const auto& rows = context.GetRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Get() == context.GetMainRow()) return i;
    return 0;
}

} // namespace

CPlacedBitmap& CProjectPanoramaStitching::GetSearchComposite(CContext& context, int32_t level)
{
    if (level == 0) return context.GetAutoStitchComposite();
    if (level == 1) return context.GetThumbnailComposite();
    return context.GetPlacedResult();
}

bool CProjectPanoramaStitching::AutoStitch(CContext& context)
{
    // The run's checks refuse a project without images before it gets here.
    if (!context.GetMainRow() || context.GetMainRow()->entries.empty()) return false;
    const double k = double(context.GetRows().size()) + (AlignsRows() ? 1 : 0);
    CProgressNotifier* progress = context.GetProgress();
    if (progress) progress->RestartById(kMessageAutoStitching);
    m_weakPlacements = 0;
    context.PrepareThumbnailSources();
    CFractionalProgressNotifier mainRow(progress, 0, 1 / k);
    if (!AutoStitchMainRow(context, &mainRow)) return false;
    CFractionalProgressNotifier otherRows(progress, 1 / k, 1);
    const bool levelled = LevelMainRow(context);
    if (levelled) ReportBentMainRow(context);
    if (!AutoStitchOtherRows(context, levelled, &otherRows)) return false;
    context.StorePositions();
    if (!RenderResult(context, 1)) return false;
    if (!context.IsPreview()) ProcessNeighbourPairs(context);
    return true;
}

bool CProjectPanoramaStitching::AddThumbnailToComposite(CContext& context, CImageInfo& image,
                                                        IProgressNotifier* progress)
{
    // A warp asked for once the run is stopped would mark the stop as a failure.
    if (Terminated(context)) return false;
    const CPlacedBitmap thumbnail = image.GetBWThumbnail(context, progress);
    if (Terminated(context) || !thumbnail.GetBitmap()) return false;
    CSmartPtr<CMultiResolutionBitmapView> view = thumbnail.GetBitmap()->CreateView(0, 4, 0);
    if (!view) return false;
    return TransferWarpedImage(context, context.GetAutoStitchComposite(), *view,
                               thumbnail.GetQuadrilateral().GetBoundingBox(), nullptr);
}

bool CProjectPanoramaStitching::AutoStitchMainRow(CContext& context, IProgressNotifier* progress)
{
    const auto& entries = context.GetMainRow()->entries;
    const double n = double(entries.size());
    const double first = 1 / (7 * n - 6), each = 7 / (7 * n - 6);
    CImageInfo& start = *entries.front();
    ReportImagePosition(start, std::nullopt);
    CFractionalProgressNotifier startProgress(progress, 0, first);
    if (!AddThumbnailToComposite(context, start, &startProgress)) return false;
    const int32_t weakBefore = m_weakPlacements;
    for (size_t i = 1; i < entries.size(); ++i) {
        CFractionalProgressNotifier part(progress, first + each * double(i - 1), first + each * double(i));
        if (!AutoStitchPair(context, *entries[i - 1], *entries[i], kGridRight, kMaskColumnBefore, &part))
            return false;
    }
    if (entries.size() > 1 && size_t(m_weakPlacements - weakBefore) == entries.size() - 1)
        ReportRowMatchesWeak(context, kMessageMainRowMatchesWeak, start);
    return true;
}

bool CProjectPanoramaStitching::AutoStitchPair(CContext& context, CImageInfo& placed, CImageInfo& image,
                                               int32_t direction, int32_t mask, IProgressNotifier* progress)
{
    CImagePosition& position = image.GetImagePosition();
    if (position.GetPlacementKind() == EPlacementKind::Spherical)
        SetRollAndTiltOf(image, placed.GetImagePosition().GetRoll(), placed.GetImagePosition().GetTilt());
    if (Terminated(context)) return false;
    CFractionalProgressNotifier search(progress, 0, 6.0 / 7);
    if (SearchThumbnailPosition(context, image, direction, mask, &search) == -1) return false;
    CFractionalProgressNotifier thumbnail(progress, 6.0 / 7, 1);
    if (!AddThumbnailToComposite(context, image, &thumbnail)) return false;
    PlaceFlagsBetween(context, image, &placed, mask);
    return true;
}

bool CProjectPanoramaStitching::AutoStitchOtherRows(CContext& context, bool mainRowLevelled,
                                                    IProgressNotifier* progress)
{
    const auto& rows = context.GetRows();
    const size_t r = rows.size();
    if ((r == 1 && !mainRowLevelled) || (r == 0 && mainRowLevelled)) return true;
    const double e = mainRowLevelled ? 1 : 0;
    const double h = e + 7 * (double(r) - 1);
    if (mainRowLevelled) {
        // The rolls changed: the composite is made again from the levelled main row.
        CPlacedBitmap& composite = context.GetAutoStitchComposite();
        if (composite.GetBitmap()) composite.GetBitmap()->FillVoid();
        const auto& entries = context.GetMainRow()->entries;
        const double share = e / h / double(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            CFractionalProgressNotifier part(progress, share * double(i), share * double(i + 1));
            if (!AddThumbnailToComposite(context, *entries[i], &part)) return false;
        }
    }
    if (!HasSeveralRows()) return true;
    const size_t main = MainRowIndex(context);
    double done = e / h;
    const double each = 7 / h;
    for (size_t i = main + 1; i < r; ++i, done += each) {
        CFractionalProgressNotifier part(progress, done, done + each);
        if (!AutoStitchRow(context, true, *rows[i], *rows[i - 1], &part)) return false;
    }
    for (size_t i = main; i-- > 0; done += each) {
        CFractionalProgressNotifier part(progress, done, done + each);
        if (!AutoStitchRow(context, false, *rows[i], *rows[i + 1], &part)) return false;
    }
    return true;
}

bool CProjectPanoramaStitching::AutoStitchRow(CContext& context, bool after, CImageRow& row, CImageRow& reference,
                                              IProgressNotifier* progress)
{
    const auto& entries = row.entries;
    if (entries.empty() || reference.entries.empty()) return true;
    const double f = 1 / double(entries.size());
    const int32_t v = after ? kMaskRowBefore : kMaskRowAfter;
    CImageInfo& referenceFirst = *reference.entries.front();
    if (Terminated(context)) return false;
    const CPlacedBitmap referenceThumbnail = referenceFirst.GetBWThumbnail(context, nullptr);
    if (Terminated(context) || !referenceThumbnail.GetBitmap()) return false;
    const CDoubleRect R = referenceThumbnail.GetQuadrilateral().GetBoundingBox();

    // The first image starts at the reference row's edge, with its roll.
    CImageInfo& first = *entries.front();
    const int32_t weakBefore = m_weakPlacements;
    size_t searches = 1;
    SetRollAndTiltOf(first, referenceFirst.GetImagePosition().GetRoll(), after ? R.top : R.bottom);
    CFractionalProgressNotifier search(progress, 0, 6 * f / 7);
    if (SearchThumbnailPosition(context, first, after ? kGridDown : kGridUp, v, &search) == -1)
        return false;
    first.GetImagePosition().SetTilt(first.GetImagePosition().GetCentre().y);
    ReportImagePosition(first, std::nullopt);
    CFractionalProgressNotifier firstThumbnail(progress, 6 * f / 7, f);
    if (!AddThumbnailToComposite(context, first, &firstThumbnail)) return false;
    PlaceFlagsBetween(context, first, nullptr, v);

    // A 360-degree row closes with a copy of its first image, placed as far from the reference
    // row's closing copy as the first image lies from the reference row's first image.
    size_t last = entries.size();
    size_t slot = 1;
    if (GetWrapping360() && entries.size() > 1 && entries.back()->IsClone()) {
        CImageInfo& closing = *entries.back();
        CImagePosition& position = closing.GetImagePosition();
        position.SetRoll(first.GetImagePosition().GetRoll());
        const CDoublePoint offset = first.GetImagePosition().GetCentre() - referenceFirst.GetImagePosition().GetCentre();
        position.SetCentreLinked(reference.entries.back()->GetImagePosition().GetCentre() + offset);
        CFractionalProgressNotifier part(progress, f, 2 * f);
        if (!AddThumbnailToComposite(context, closing, &part)) return false;
        --last;
        slot = 2;
    }
    for (size_t i = 1; i < last; ++i, ++slot) {
        int32_t mask = v + kMaskColumnBefore;
        if (last < entries.size() && i + 1 == last) mask += kMaskColumnAfter;
        CFractionalProgressNotifier part(progress, double(slot) * f, double(slot + 1) * f);
        if (!AutoStitchPair(context, *entries[i - 1], *entries[i], kGridRight, mask, &part)) return false;
        ++searches;
    }
    if (size_t(m_weakPlacements - weakBefore) == searches) ReportRowMatchesWeak(context, kMessageRowMatchesWeak, first);
    return true;
}

void CProjectPanoramaStitching::ReportRowMatchesWeak(CContext& context, int32_t message, CImageInfo& first)
{
    const CImageNumber number = first.GetImageNumber();
    context.GetErrors().AddWarningFormatted(message, number.GetText());
    LogMessage(message, number.GetText());
}

void CProjectPanoramaStitching::ReportBentMainRow(CContext& context)
{
    std::vector<CDoublePoint> centres;
    for (const auto& entry : context.GetMainRow()->entries) {
        const CImagePosition& position = entry->GetImagePosition();
        if (position.GetPlacementKind() != EPlacementKind::Spherical) return;
        if (!entry->IsClone()) centres.push_back(position.GetCentre());
    }
    const std::optional<SRowBend> bend = MeasureRowBend(centres);
    if (!bend) return;
    CImageInfo& first = *context.GetMainRow()->entries.front();
    const double sagPixels = bend->sag * first.GetEffectiveScale(context.GetReducedScale());
    if (std::abs(bend->tilt) < kLeastTiltOfABentRow || sagPixels < kLeastSagOfABentRow) return;
    char tilt[32];
    // Placed by shifts alone (the search turns nothing), a row taken looking up arches: its ends
    // lie lower than its middle, by about the bend of a row tilted as far down. The first image
    // keeps the tilt the project gave it.
    std::snprintf(tilt, sizeof tilt, "%.0f", first.GetImagePosition().GetTilt() - bend->tilt);
    context.GetErrors().AddWarningFormatted(kMessageMainRowBends, tilt);
    LogMessage(kMessageMainRowBends, tilt);
}

void CProjectPanoramaStitching::ReportImagePosition(CImageInfo& image, std::optional<double> correlation)
{
    const CImagePosition& position = image.GetImagePosition();
    const CImageNumber number = image.GetImageNumber(); // the text lives in the number
    const char* text = number.GetText();
    if (position.GetPlacementKind() == EPlacementKind::Spherical) {
        LogMessage(kMessageSphericalPosition, text, position.GetCentre().x, position.GetCentre().y, position.GetTilt(),
                   position.GetRoll());
    } else {
        const CQuadrilateral& corners = position.GetCorners();
        LogMessage(kMessagePlanarPosition, text, corners.topLeft.x, corners.topLeft.y, corners.bottomRight.x,
                   corners.bottomRight.y, position.GetRoll());
    }
    if (!correlation) return;
    if (*correlation == -1)
        WriteReport("Correlation for image %s=NOT DETERMINED\r\n", text);
    else
        WriteReport("Correlation for image %s=%g\r\n", text, *correlation);
}

} // namespace Vantor
