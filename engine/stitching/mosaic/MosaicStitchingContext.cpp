#include "engine/stitching/mosaic/MosaicStitchingContext.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "engine/stitching/panorama/PanoramaStitchingContext.h"

#include <algorithm>
#include <cmath>

namespace Vantor::Execution {

namespace {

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
        double scale = 1.0;
        if (size.x > 0) scale = std::min(scale, reduced / size.x);
        if (size.y > 0) scale = std::min(scale, reduced / size.y);
        SetThumbnailScale(scale);
        SetReducedScale(scale);
    }
    CContext::Initialize();
    CImageInfo* first = FirstImageInfo(*this);
    if (!first) return;
    if (IsPreview()) SetResultScale(ComputePreviewResultScale(*this, false, first->GetEffectiveScale(1.0)));
    if (project.GetEffectiveNumberOfFlagsToUse() == 0)
        CreateAutoStitchComposite(*this, false, first->GetEffectiveScale(GetReducedScale()),
                                  CMultiResolutionBitmap::kLevel0Only);
}

CSmartPtr<CImageInfo> CMosaicStitchingContext::CloneImageInfo(CImageInfo& source)
{
    return CSmartPtr<CImageInfo>(&source);
}

CSmartPtr<CImageInfo> CMosaicStitchingContext::CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp)
{
    return MakeCounted<CMosaicImageInfo>(image, roll, tilt, warp);
}

} // namespace Vantor::Execution
