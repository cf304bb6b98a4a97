// One correlation search of automatic positioning: samples of the image (its reduced grey copy at
// levels 0 and 1, its full bitmap at the result's scale otherwise) carried into the result's
// projection, searched in the composite of the level around where the image is expected, and the
// image's centre moved to the place found.
//
// Composites count rows from the bottom, so their y grows with latitude: an image in the row
// before its reference (above it) is searched toward larger y.
//
// Levels 1 and 2 refine a place already found: when they find nothing (too few samples, no
// candidate) their messages are warnings and the image keeps its place; at level 0 they are errors.
#include "engine/alignment/FindPosition.h"
#include "engine/alignment/PlacementDoubt.h"
#include "engine/alignment/PositionSearchParameters.h"
#include "engine/alignment/SamplePlacement.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/Warp.h"
#include "engine/project/warps/WarpablePixelCloud.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <cmath>
#include <cstdio>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;

bool Terminated(CContext& context) { return context.GetProject().IsTerminated(); }

// A refinement (levels 1 and 2) that finds nothing leaves the image where it was.
bool IsRefinement(int32_t level) { return level != 0; }

// Adds the messages of a sample placement at the level to the target: its errors become warnings
// in a refinement.
void AppendPlacementMessages(CError& target, const CError& report, int32_t level)
{
    if (!IsRefinement(level)) {
        target.Append(report);
        return;
    }
    for (size_t i = 0; i < report.GetErrorCount(); ++i)
        target.AddWarningText(report.GetErrorIdAt(i), report.GetErrorText(uint32_t(i)));
    for (size_t i = 0; i < report.GetWarningCount(); ++i)
        target.AddWarningText(report.GetWarningIdAt(i), report.GetWarningText(uint32_t(i)));
}

// A spherical position's centre, or the mean of a planar one's corners.
CDoublePoint CentreOf(const CImagePosition& position)
{
    if (position.GetPlacementKind() == EPlacementKind::Spherical) return position.GetCentre();
    const CQuadrilateral& q = position.GetCorners();
    return {(q.topLeft.x + q.topRight.x + q.bottomLeft.x + q.bottomRight.x) / 4,
            (q.topLeft.y + q.topRight.y + q.bottomLeft.y + q.bottomRight.y) / 4};
}

// The optical centre of an image of the size, which the warps take their points about.
CDoublePoint OpticalCentre(CContext& context, CIntPoint size)
{
    if (CLens* lens = context.GetLens()) return lens->GetMisalignment().GetOpticalCentre(size.x, size.y);
    return {size.x / 2.0, size.y / 2.0};
}

} // namespace

double CProjectPanoramaStitching::SearchThumbnailPosition(CContext& context, CImageInfo& image, int32_t direction,
                                                          int32_t mask, IProgressNotifier* progress)
{
    // Loads the bitmap once, so that the thumbnail source made from it is at hand. A picture that
    // cannot be loaded has said so; the search would only try again and say it twice.
    if (!image.GetBitmap(context)) return -1;
    return SearchImagePosition(context, image, direction, mask, 0, progress);
}

double CProjectPanoramaStitching::SearchImagePosition(CContext& context, CImageInfo& image, int32_t direction,
                                                      int32_t mask, int32_t level, IProgressNotifier* progress)
{
    if (Terminated(context)) return -1;
    CPixelCloud cloud;
    CIntPoint sampledSize;
    if (!FillSamplePoints(context, image, mask, level, cloud, sampledSize)) return -1;
    CPlacedBitmap& composite = GetSearchComposite(context, level);
    if (!composite.GetBitmap() || !context.GetWarp() || composite.GetScale() <= 0) {
        AddUnexpectedErrorIfNone(context.GetErrors(), image.GetImageNumber().GetText());
        return -1;
    }
    // The placement left the points about the image's centre; the warp takes them in pixels of
    // the sampled image.
    cloud.Translate(CDoublePoint(0, 0) - OpticalCentre(context, sampledSize));
    // A warp of the search's own, so that the run's warp is never left on the cloud's position.
    const CSmartPtr<IWarp> warp = context.GetWarp()->Clone();
    CWarpablePixelCloud warped(image.GetImagePosition(), cloud, *warp, sampledSize, context.GetLevelScale(level),
                               1 / composite.GetScale(), GetTiltRewarpThreshold(direction, level));

    CPositionSearchParameters parameters;
    PrepareSearchParameters(context, composite, image, direction, mask, level, parameters);
    if (Terminated(context)) return -1;
    CSmartPtr<CMultiResolutionBitmapView> view = composite.GetBitmap()->CreateView(0, 4, 0);
    if (!view) return -1;
    CFindPosition search;
    CDoublePoint point = parameters.centre;
    double angle = 0;
    CError& errors = context.GetErrors();
    const size_t reported = errors.GetErrorCount() + errors.GetWarningCount();
    const double correlation = search.Find(*this, errors, *view, parameters, warped, image.GetImageNumber(), point,
                                           angle, progress, IsRefinement(level));
    if (correlation == -1) {
        // The search names why it found nothing (in a refinement as a warning: the image then keeps
        // its place); only a search that ends without a word, and not by a stop, is unexpected.
        if (errors.GetErrorCount() + errors.GetWarningCount() == reported && !Terminated(context))
            AddUnexpectedErrorIfNone(errors, image.GetImageNumber().GetText());
    } else if (!Terminated(context)) {
        if (!SetImageCentreFromPoint(context, composite, image, point, angle)) return -1;
    }
    ReportImagePosition(image, correlation);
    // The search of level 0 places the image; the refinements stay within a few pixels of it.
    if (level == 0 && correlation != -1 && !Terminated(context))
        ReportPlacementDoubt(context, image, JudgePlacement(parameters, point, correlation), correlation);
    return correlation;
}

void CProjectPanoramaStitching::PrepareSearchParameters(CContext& context, const CPlacedBitmap& composite,
                                                        CImageInfo& image, int32_t direction, int32_t mask,
                                                        int32_t level, CPositionSearchParameters& parameters)
{
    parameters.rotationCentre = CDoublePoint(0, 0);
    parameters.startAngle = GetSearchStartRotation(image, level);
    parameters.rotationRange = GetSearchRotationRange(level);

    if (level == 0) {
        static constexpr int32_t kReferenceDirection[4] = {kGridDown, kGridUp, kGridRight, kGridLeft};
        if (direction < 0 || direction > 3) return;
        CImageInfo* reference = context.FindNeighbourImageInfo(image.GetImageNumber(), kReferenceDirection[direction]);
        if (!reference) return;
        const CPlacedBitmap thumbnail = reference->GetBWThumbnail(context, nullptr);
        if (Terminated(context) || !thumbnail.GetBitmap()) return;
        const CQuadrilateral& q = thumbnail.GetQuadrilateral();
        const CQuadrilateral box{composite.MakeRelativePoint(q.topLeft), composite.MakeRelativePoint(q.topRight),
                                 composite.MakeRelativePoint(q.bottomLeft), composite.MakeRelativePoint(q.bottomRight)};
        const double K = box.GetMeanWidth(), L = box.GetMeanHeight();
        parameters.centre = composite.MakeRelativePoint(reference->GetImagePosition().GetCentre());

        const CAutoStitchOptions& o = m_autoStitchingOptions;
        const double minH = o.GetHorizontalOverlapFrom() / 100.0, maxH = o.GetHorizontalOverlapTo() / 100.0;
        const double minV = o.GetVerticalOverlapFrom() / 100.0, maxV = o.GetVerticalOverlapTo() / 100.0;
        const double perpH = o.GetHorizontalPerpendicularOverlap() / 100.0;
        const double perpV = o.GetVerticalPerpendicularOverlap() / 100.0;
        // Toward the left and right, toward the top (larger y) and the bottom of the picture.
        double left = 0, right = 0, top = 0, bottom = 0;
        switch (direction) {
        case 0: // above the reference
            left = right = perpV * K;
            top = (1 - minV) * L;
            bottom = (maxV - 1) * L;
            break;
        case 1: // below it
            left = right = perpV * K;
            top = (maxV - 1) * L;
            bottom = (1 - minV) * L;
            break;
        case 2: // left of it
            left = (1 - minH) * K;
            right = (maxH - 1) * K;
            top = bottom = perpH * L;
            break;
        default: // right of it
            left = (maxH - 1) * K;
            right = (1 - minH) * K;
            top = bottom = perpH * L;
            break;
        }
        parameters.extentXMinus = left;
        parameters.extentXPlus = right;
        parameters.extentYPlus = top;
        parameters.extentYMinus = bottom;
        return;
    }

    double extent = 0;
    if (level == 1) {
        int32_t directions[2] = {kGridLeft, -1};
        if (mask == kMaskRowBefore) directions[0] = kGridUp;
        else if (mask == (kMaskRowBefore | kMaskColumnBefore)) directions[0] = kGridUp, directions[1] = kGridLeft;
        else if (mask == kMaskRowAfter) directions[0] = kGridDown;
        else if (mask == (kMaskRowAfter | kMaskColumnBefore)) directions[0] = kGridDown, directions[1] = kGridLeft;
        CDoublePoint points[2];
        int32_t count = 0;
        for (int32_t d : directions) {
            if (d < 0) continue;
            if (CImageInfo* neighbour = context.FindNeighbourImageInfo(image.GetImageNumber(), d))
                points[count++] = composite.MakeRelativePoint(PredictPositionFromNeighbour(image, *neighbour));
        }
        if (count == 2) {
            parameters.centre = CDoublePoint((points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2);
            const double d = std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
            extent = double(int64_t(std::floor(d + 0.999)) / 2 + 2);
        } else {
            parameters.centre = count == 1 ? points[0] : composite.MakeRelativePoint(CentreOf(image.GetStoredPosition()));
            extent = 2;
        }
    } else {
        parameters.centre = composite.MakeRelativePoint(CentreOf(image.GetImagePosition()));
        extent = std::floor(0.6 / context.GetReducedScale() + 5.5);
    }
    parameters.extentXMinus = parameters.extentXPlus = parameters.extentYPlus = parameters.extentYMinus = extent;
}

bool CProjectPanoramaStitching::FillSamplePoints(CContext& context, CImageInfo& image, int32_t mask, int32_t level,
                                                 CPixelCloud& cloud, CIntPoint& sampledSize)
{
    const int32_t count = GetSamplePointCount(level);
    CError& errors = context.GetErrors();
    const CIntPoint imageSize = image.GetImageSize();
    if (imageSize.x <= 0 || imageSize.y <= 0) return false;
    if (level == 0 || level == 1) {
        CMultiResolutionBitmap* bitmap = image.GetThumbnailSourceBitmap(context);
        if (Terminated(context) || !bitmap) return false;
        sampledSize = CIntPoint(bitmap->GetWidth(), bitmap->GetHeight());
        const CDoublePoint distorted = image.GetDistortedCentre(context);
        const CDoublePoint centre(distorted.x * bitmap->GetWidth() / imageSize.x,
                                  distorted.y * bitmap->GetHeight() / imageSize.y);
        CSmartPtr<CMultiResolutionBitmapView> view = bitmap->CreateView(0, 4, 0);
        if (!view) return false;
        CError placement;
        const bool placed = PlaceSamplesByZoneTemplate(*view, mask, 0.5, placement, image.GetImageNumber().GetText(), cloud, count, centre,
                                                       GetProjectType());
        AppendPlacementMessages(errors, placement, level);
        return placed;
    }
    CSmartPtr<CMultiResolutionBitmap> bitmap = image.GetBitmap(context);
    if (Terminated(context) || !bitmap) return false;
    const double scale = context.GetResultScale();
    CSmartPtr<CMultiResolutionBitmapView> view = bitmap->CreateView(bitmap->GetLevelForScale(scale), 4, 0);
    if (!view) return false;
    sampledSize = CIntPoint(int32_t(std::lround(bitmap->GetWidth() * scale)),
                            int32_t(std::lround(bitmap->GetHeight() * scale)));
    const double levelScale = view->GetScale();
    const CDoublePoint distorted = image.GetDistortedCentre(context);
    CError placement;
    const bool placed = PlaceSamplesInOverlap(*view, mask, 0.67, placement, image.GetImageNumber().GetText(), cloud, count,
                                              CDoublePoint(distorted.x * levelScale, distorted.y * levelScale));
    AppendPlacementMessages(errors, placement, level);
    cloud.Scale(scale / levelScale);
    return placed;
}

void CProjectPanoramaStitching::ReportPlacementDoubt(CContext& context, CImageInfo& image, EPlacementDoubt doubt,
                                                     double correlation)
{
    if (doubt == EPlacementDoubt::None) return;
    if (doubt == EPlacementDoubt::WeakMatch) ++m_weakPlacements;
    const int32_t message = doubt == EPlacementDoubt::WeakMatch ? kMessageWeakPlacement : kMessagePlacementAtRangeEdge;
    char score[32];
    std::snprintf(score, sizeof score, "%.3f", correlation);
    const CImageNumber number = image.GetImageNumber();
    context.GetErrors().AddWarningFormatted(message, number.GetText(), score);
    LogMessage(message, number.GetText(), score);
}

bool CProjectPanoramaStitching::SetImageCentreFromPoint(CContext&, const CPlacedBitmap& composite, CImageInfo& image,
                                                        const CDoublePoint& point, double)
{
    const CDoubleRect box = composite.GetQuadrilateral().GetBoundingBox();
    const double scale = composite.GetStoredScale();
    CDoublePoint output = point;
    if (scale != 0) output = CDoublePoint(point.x / scale, point.y / scale);
    image.GetImagePosition().SetCentre(CDoublePoint(output.x + box.left, output.y + box.top));
    return true;
}

CDoublePoint CProjectPanoramaStitching::PredictPositionFromNeighbour(CImageInfo& image, CImageInfo& neighbour)
{
    const double e = (neighbour.GetImagePosition().GetRoll() - neighbour.GetStoredPosition().GetRoll()) * M_PI / 180;
    const CDoublePoint delta = CentreOf(image.GetStoredPosition()) - CentreOf(neighbour.GetStoredPosition());
    const CDoublePoint at = CentreOf(neighbour.GetImagePosition());
    return {at.x + std::cos(e) * delta.x + std::sin(e) * delta.y, at.y + std::cos(e) * delta.y - std::sin(e) * delta.x};
}

} // namespace Vantor
