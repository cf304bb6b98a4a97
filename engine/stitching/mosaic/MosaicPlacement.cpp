// Placement of a mosaic's images from their vertex flags: every image in index order is fitted to
// the neighbours placed before it (left and/or upper) through the flags they share, by a
// translation, a similarity or an affine map, and its quadrilateral becomes the fitted corners of
// its own frame. The flags are counted before use: too few usable ones end the run with 10173.
#include "engine/foundation/Error.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/mosaic/MosaicStitchingContext.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"

#include <algorithm>
#include <array>
#include <string>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;

// Output points of a flag in the reference image(s) (targets) and in the image placed (sources).
struct SFlagPoints {
    std::array<CDoublePoint, 3> targets{};
    std::array<CDoublePoint, 3> sources{};
    int32_t count = 0;

    // Adds the pair when both locations exist and map into the output.
    bool Add(CImageInfo& reference, const CFlagLocation* inReference, CImageInfo& image, const CFlagLocation* inImage)
    {
        if (count >= 3 || !inReference || !inImage) return false;
        CDoublePoint target, source;
        if (!reference.MapFlagLocation(*inReference, target) || !image.MapFlagLocation(*inImage, source)) return false;
        targets[size_t(count)] = target;
        sources[size_t(count)] = source;
        ++count;
        return true;
    }
};

// The first `wanted` flags the image shares with the reference that can be used.
void CollectCommonFlags(const CFlagSet& flags, CImageInfo& reference, CImageInfo& image, int32_t wanted,
                        SFlagPoints& points)
{
    FlagLocationList inReference, inImage;
    flags.GetCommonFlags(reference.GetImageSerial(), image.GetImageSerial(), inReference, inImage);
    for (size_t k = 0; k < inReference.size() && k < inImage.size() && points.count < wanted; ++k)
        points.Add(reference, inReference[k].location.Get(), image, inImage[k].location.Get());
}

// Two flags shared with the upper neighbour, then a third, another one, shared with the left one.
void CollectThreeImageFlags(const CFlagSet& flags, CImageInfo& upper, CImageInfo& left, CImageInfo& image,
                            SFlagPoints& points)
{
    FlagLocationList inImage, inUpper, inLeft;
    flags.GetFlagsOfThreeImages(image.GetImageSerial(), upper.GetImageSerial(), left.GetImageSerial(), inImage,
                                inUpper, inLeft);
    const size_t n = std::min({inImage.size(), inUpper.size(), inLeft.size()});
    size_t upperUsed[2] = {n, n};
    for (size_t k = 0; k < n && points.count < 2; ++k)
        if (points.Add(upper, inUpper[k].location.Get(), image, inImage[k].location.Get()))
            upperUsed[points.count - 1] = k;
    if (points.count < 2) return;
    for (size_t k = 0; k < n && points.count < 3; ++k) {
        if (k == upperUsed[0] || k == upperUsed[1]) continue;
        points.Add(left, inLeft[k].location.Get(), image, inImage[k].location.Get());
    }
}

} // namespace

bool CProjectMosaicStitching::FindImagePositions(CContext& context)
{
    if (GetEffectiveNumberOfFlagsToUse() == 0) return AutoStitch(context);
    return PlaceAllImages(context);
}

CSmartPtr<Execution::CContext> CProjectMosaicStitching::CreateExecutionContext(CError& report,
                                                                               CProgressNotifier* notifier,
                                                                               bool preview)
{
    return MakeCounted<Execution::CMosaicStitchingContext>(*this, report, notifier, preview);
}

bool CProjectMosaicStitching::PlaceAllImages(CContext& context)
{
    for (int32_t i = 0; i < GetImageCount(); ++i) {
        if (!PlaceImageFromNeighbours(context, i)) {
            ReportPlacementFailure(context.GetErrors(), i);
            return false;
        }
    }
    return RenderResult(context, 0);
}

void CProjectMosaicStitching::ReportPlacementFailure(CError& report, int32_t index)
{
    ResetResult();
    const CImage* image = GetImage(index);
    const std::string name = image ? image->GetImageNumber().GetText() : std::to_string(index + 1);
    AddUnexpectedErrorIfNone(report, name.c_str());
}

bool CProjectMosaicStitching::PlaceImageFromNeighbours(CContext& context, int32_t index)
{
    CImage* image = GetImage(index);
    if (!image) return false;
    const CImageNumber number = image->GetImageNumber();
    const std::string name = number.GetText();
    CImageInfo* info = context.FindImageInfoBySerial(image->GetSerialNumber());
    if (!info) {
        AddUnexpectedError(context.GetErrors(), name.c_str());
        return false;
    }
    const CQuadrilateral extent = CQuadrilateral::FromRect(info->GetExtent());
    std::optional<CQuadrilateral> placed;
    if (index == 0) {
        placed = extent;
    } else {
        const uint32_t n = GetEffectiveNumberOfFlagsToUse();
        CImageInfo* upper = context.FindNeighbourImageInfo(number, kGridUp);
        CImageInfo* left = context.FindNeighbourImageInfo(number, kGridLeft);
        SFlagPoints points;
        int32_t wanted = n == 1 ? 1 : 2;
        if (number.GetRowIndex() == 0) {
            if (left) CollectCommonFlags(GetFlags(), *left, *info, wanted, points);
        } else if (!upper) {
            AddUnexpectedError(context.GetErrors(), name.c_str());
            return false;
        } else if (number.GetColumnIndex() == 0 || !left) {
            CollectCommonFlags(GetFlags(), *upper, *info, wanted, points);
        } else {
            wanted = 3;
            CollectThreeImageFlags(GetFlags(), *upper, *left, *info, points);
        }
        // Too few usable flags: nothing is fitted.
        if (points.count < wanted) {
            AddUnexpectedError(context.GetErrors(), name.c_str());
            return false;
        }
        placed = FitPlacement(points.targets, extent, points.sources, context.GetErrors(), wanted, name.c_str());
    }
    if (placed) info->GetImagePosition().SetQuadrilateral(*placed);
    ReportImagePosition(*info, std::nullopt);
    return placed.has_value();
}

std::optional<CQuadrilateral> CProjectMosaicStitching::FitPlacement(std::span<const CDoublePoint> targets,
                                                                   const CQuadrilateral& extent,
                                                                   std::span<const CDoublePoint> sources,
                                                                   CError& report, int32_t count,
                                                                   const char* imageName)
{
    if (count < 1 || count > 3 || targets.size() < size_t(count) || sources.size() < size_t(count)) {
        AddUnexpectedError(report, imageName);
        return std::nullopt;
    }
    CLinearFunction map;
    bool fitted = false;
    switch (count) {
    case 1: {
        // A pure translation: the same step upward on both sides fixes the turn and the scale.
        const CDoublePoint up(0, 100);
        fitted = map.FitSimilarity(report, sources[0], sources[0] + up, targets[0], targets[0] + up);
        break;
    }
    case 2: fitted = map.FitSimilarity(report, sources[0], sources[1], targets[0], targets[1]); break;
    default:
        fitted = map.FitAffine(report, sources[0], sources[1], sources[2], targets[0], targets[1], targets[2]);
        break;
    }
    if (!fitted) return std::nullopt;
    return CQuadrilateral{map.Map(extent.topLeft), map.Map(extent.topRight), map.Map(extent.bottomLeft),
                          map.Map(extent.bottomRight)};
}

} // namespace Vantor
