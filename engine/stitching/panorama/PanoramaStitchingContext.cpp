/*
 * Turns the project's preview, size and attitude settings into the scales and start position that
 * a panorama run works with. Initialize drives the steps in a fixed order: the base context first,
 * then the thumbnail and reduced scales, which the preview scale and the search composite read
 * afterwards. The free functions take the context as an argument and hold no state of their own.
 * The two factory methods make the image informations of the run panorama ones.
 */
#include "engine/stitching/panorama/PanoramaStitchingContext.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"

#include <algorithm>
#include <cmath>

namespace Vantor::Execution {

namespace {

constexpr double kPreviewScales[] = {0.1, 0.25, 0.5}; // PreviewSize 1, 2 and 3

// Rounds to the nearest multiple of 1 / scale: 10.3 at scale 0.5 becomes 5.15, then 5, then 10.
// The scale must not be 0.
double SnapToGrid(double value, double scale)
{
    return std::round(value * scale) / scale;
}

} // namespace

double FixedPreviewScale(double pixels, double extent, int32_t count)
{
    if (extent == 0) return 1.0;
    double scale = pixels / extent;
    // For 1000 pixels, extent 6000 and 3 columns, k is 2.3, so 0.1667 grows to 0.2174 and, after
    // the factor 1.1, to 0.239. A count of 0 makes k 0 and skips the division.
    const double k = count >= 2 ? 1 + 0.65 * (count - 1) : double(count);
    if (k != 0) scale = scale * count / k;
    return std::min(scale * 1.1, 1.0);
}

double ComputePreviewResultScale(CContext& context, bool capRows, double firstScale)
{
    CProject& project = context.GetProject();
    const int32_t code = project.GetPreviewSize();
    if (code >= kPreview10Percent && code <= kPreview50Percent) return kPreviewScales[code - 1];
    if (code != kPreviewFixedWidth && code != kPreviewFixedHeight) return context.GetThumbnailScale();
    const CDoubleRect bounds = context.ComputeRowsBounds(capRows);
    const bool width = code == kPreviewFixedWidth;
    const double extent = (width ? bounds.right - bounds.left : bounds.bottom - bounds.top) * firstScale;
    const int32_t count = int32_t(width ? project.GetColumnCount() : project.GetRowCount());
    return FixedPreviewScale(project.GetPreviewWidthOrHeight(), extent, count);
}

void CreateAutoStitchComposite(CContext& context, bool capRows, double scale, uint32_t createFlags)
{
    // Written as a negation so that a NaN scale is turned away too.
    if (!(scale > 0)) return;
    const CDoubleRect bounds = context.ComputeRowsBounds(capRows);
    // Snapping the edges before measuring keeps bitmap and quadrilateral in step: at scale 0.25,
    // edges -10.3 and 21 become -12 and 20, exactly 8 pixels.
    const double left = SnapToGrid(bounds.left, scale), top = SnapToGrid(bounds.top, scale);
    const double right = SnapToGrid(bounds.right, scale), bottom = SnapToGrid(bounds.bottom, scale);
    const CIntPoint size{int32_t(std::lround((right - left) * scale)), int32_t(std::lround((bottom - top) * scale))};
    CPlacedBitmap& composite = context.GetAutoStitchComposite();
    composite.SetBitmap(CMultiResolutionBitmap::Create(size, context.GetCompositePixelKind(), createFlags,
                                                       context.GetTileMemory(), context.GetErrors())
                            .Get());
    composite.SetQuadrilateral(CQuadrilateral::FromRect(left, top, right, bottom));
    composite.SetScale(scale);
}

void CPanoramaStitchingContext::Initialize()
{
    CContext::Initialize();
    CImageRow* mainRow = GetMainRow();
    // Without a first image the scales keep the values they had after the base initialisation.
    if (!mainRow || mainRow->entries.empty()) return;
    CImageInfo& first = *mainRow->entries.front();
    CProject& project = GetProject();
    const double firstScale = first.GetEffectiveScale(1.0);
    const CIntPoint size = first.GetImageSize();
    const double longest = std::max(size.x, size.y);
    if (longest > 0) {
        SetThumbnailScale(std::min(1.0, project.GetDefaultPreviewDimension() / longest));
        SetReducedScale(std::min(1.0, project.GetReducedImageSize() / longest));
    }
    // Must follow SetThumbnailScale, because ComputePreviewResultScale falls back to that scale.
    if (IsPreview()) SetResultScale(ComputePreviewResultScale(*this, true, firstScale));

    const double roll = project.GetEffectiveRoll();
    const double tilt = project.GetEffectiveTilt();
    CImagePosition& position = first.GetImagePosition();
    position.SetTilt(tilt);
    position.SetCentre({0, tilt}); // through the linked setter when the tilt follows the latitude
    position.SetRoll(roll);

    // A count of 0 selects the automatic search.
    if (project.GetEffectiveNumberOfFlagsToUse() == 0) CreateAutoStitchComposite(*this, true, first.GetEffectiveScale(GetReducedScale()), 0);
}

CSmartPtr<CImageInfo> CPanoramaStitchingContext::CloneImageInfo(CImageInfo& source)
{
    if (!dynamic_cast<CPanoramaImageInfo*>(&source)) return nullptr;
    return MakeCounted<CPanoramaImageInfo>(source);
}

CSmartPtr<CImageInfo> CPanoramaStitchingContext::CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp)
{
    return MakeCounted<CPanoramaImageInfo>(image, roll, tilt, warp);
}

} // namespace Vantor::Execution
