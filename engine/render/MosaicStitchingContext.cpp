/*
 * Prepares a mosaic run in a fixed order: scales taken from the first image, then the base
 * initialisation, then the steps that read the rows. Those last steps choose the result scale of a
 * preview and, when no flags are in use, lay out the composite for automatic stitching. Both
 * measure the bounds of the rows, so they cannot come earlier.
 */
#include "engine/render/MosaicStitchingContext.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/render/ExecutionStitchingImageInfos.h"
#include "engine/render/PanoramaStitchingContext.h"

#include <algorithm>
#include <cmath>

namespace Vantor::Execution {

namespace {

constexpr double kPreviewScales[] = {0.1, 0.25, 0.5}; // PreviewSize 1, 2 and 3

// Moves a coordinate to the nearest multiple of 1 / scale: at scale 0.5, 10.3 gives 5.15, rounded
// to 5, and so 10. The scale must not be 0.
double SnapToGrid(double value, double scale)
{
    return std::round(value * scale) / scale;
}

// Looks only at the first row, so the result is null when that row is empty, even if later rows
// hold images.
CImageInfo* FirstImageInfo(const CContext& context)
{
    const auto& rows = context.GetRows();
    if (rows.empty() || rows.front()->entries.empty()) return nullptr;
    return rows.front()->entries.front().Get();
}

} // namespace

void CMosaicStitchingContext::Initialize()
{
    CProject& project = GetProject();
    if (project.GetImageCount() > 0) {
        const CIntPoint size = project.GetImage(0)->GetRotatedSize();
        const double reduced = project.GetReducedImageSize();
        // The tighter side decides and nothing is enlarged: 4000 x 3000 with a reduced size of
        // 1000 gives min(1, 0.25, 0.333) = 0.25. A side of 0 is passed over, as it would be a
        // divisor.
        double scale = 1.0;
        if (size.x > 0) scale = std::min(scale, reduced / size.x);
        if (size.y > 0) scale = std::min(scale, reduced / size.y);
        SetThumbnailScale(scale);
        SetReducedScale(scale);
    }
    CContext::Initialize();
    CImageInfo* first = FirstImageInfo(*this);
    if (!first) return;
    if (IsPreview()) SetResultScale(ComputePreviewScale(*first));
    if (project.GetEffectiveNumberOfFlagsToUse() == 0) CreateAutoStitchComposite(*first);
}

double CMosaicStitchingContext::ComputePreviewScale(CImageInfo& first)
{
    CProject& project = GetProject();
    const int32_t code = project.GetPreviewSize();
    if (code >= kPreview10Percent && code <= kPreview50Percent) return kPreviewScales[code - 1];
    if (code != kPreviewFixedWidth && code != kPreviewFixedHeight) return GetThumbnailScale();
    const CDoubleRect bounds = ComputeRowsBounds(false);
    const double scale = first.GetEffectiveScale(1.0);
    const bool width = code == kPreviewFixedWidth;
    const double extent = (width ? bounds.right - bounds.left : bounds.bottom - bounds.top) * scale;
    const int32_t count = int32_t(width ? project.GetColumnCount() : project.GetRowCount());
    return FixedPreviewScale(project.GetPreviewWidthOrHeight(), extent, count);
}

void CMosaicStitchingContext::CreateAutoStitchComposite(CImageInfo& first)
{
    const double scale = first.GetEffectiveScale(GetReducedScale());
    if (!(scale > 0)) return;
    const CDoubleRect bounds = ComputeRowsBounds(false);
    // The edges are snapped before the size is taken, so the bitmap and its corners share one
    // grid: at scale 0.5, 10.3 and 51.2 become 10 and 52, which makes 21 pixels.
    const double left = SnapToGrid(bounds.left, scale), top = SnapToGrid(bounds.top, scale);
    const double right = SnapToGrid(bounds.right, scale), bottom = SnapToGrid(bounds.bottom, scale);
    const CIntPoint size{int32_t((right - left) * scale + 0.5), int32_t((bottom - top) * scale + 0.5)};
    CPlacedBitmap& composite = GetAutoStitchComposite();
    composite.SetBitmap(CMultiResolutionBitmap::Create(size, GetCompositePixelKind(),
                                                       CMultiResolutionBitmap::kLevel0Only, GetTileMemory(),
                                                       GetErrors())
                            .Get());
    composite.SetQuadrilateral(CQuadrilateral::FromRect(left, top, right, bottom));
    composite.SetScale(scale);
}

CSmartPtr<CImageInfo> CMosaicStitchingContext::CloneImageInfo(CImageInfo& source)
{
    // Hands back the source itself under another reference, so a change made through the result
    // shows in the source too.
    return CSmartPtr<CImageInfo>(&source);
}

CSmartPtr<CImageInfo> CMosaicStitchingContext::CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp)
{
    return MakeCounted<CMosaicImageInfo>(image, roll, tilt, warp);
}

} // namespace Vantor::Execution
