// CProjectPanoramaStitching: the run. Execute finds the positions through the context, then
// finishes the rendered result: crop, sharpening, pyramid, and the auxiliary image information
// that tells which part of the sphere an equirectangular result shows.
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/geometry/LineGeometry.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Application.h"
#include "engine/project/AuxiliaryImageInformation.h"
#include "engine/project/Image.h"
#include "engine/project/lens/Lens.h"
#include "engine/render/crop/CropResultingImage.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaRunMessages.h"
#include "engine/stitching/panorama/PanoramaStitchingContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

namespace Vantor {

namespace {

// The view flags and cache of the sharpening pass.
constexpr int32_t kSharpenViewCache = 1;
constexpr int32_t kSharpenViewFlags = 1;

// The first image whose picture file is missing, reported; true when every file is there.
bool CheckImageFiles(CProject& project, CError& report)
{
    for (int32_t i = 0; i < project.GetImageCount(); ++i) {
        CImage* image = project.GetImage(i);
        if (!image) continue;
        const std::string path = image->GetFilePath();
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error)) continue;
        report.AddErrorFormatted(kMessagePanoramaImageFileMissing, path, image->GetImageNumber().GetText());
        return false;
    }
    return true;
}

void SetProgressText(CProgressNotifier& notifier, int32_t messageId)
{
    std::string text;
    FormatMessageText(text, messageId, PreviewImageNumber().GetText(CImageNumber::kShortText));
    notifier.Restart(text.c_str());
}

// The corners of a 360-degree result as the full circle from 0 to 360, its top and bottom where
// the line through the middles of its top and bottom edges meets the equator.
CQuadrilateral FullCircle(const CQuadrilateral& corners)
{
    const CDoublePoint top = corners.GetTopMidpoint();
    const CDoublePoint bottom = corners.GetBottomMidpoint();
    const double width = corners.GetMeanWidth();
    if (!(width > 0)) return corners;
    CDoublePoint crossing{top.x, 0};
    IntersectEdgeLines(top, bottom, {0, 0}, {1, 0}, crossing);
    const auto degrees = [&](const CDoublePoint& p) {
        const double d = std::hypot(p.x - crossing.x, p.y - crossing.y) * 360 / width;
        return p.y < 0 ? -d : d;
    };
    return CQuadrilateral::FromRect(0, degrees(top), 360, degrees(bottom));
}

} // namespace

CSmartPtr<Execution::CContext> CProjectPanoramaStitching::CreateExecutionContext(CError& report,
                                                                                 CProgressNotifier* notifier,
                                                                                 bool preview)
{
    return MakeCounted<Execution::CPanoramaStitchingContext>(*this, report, notifier, preview);
}

CSmartPtr<IProject> CProjectPanoramaStitching::GetOriginalProject()
{
    if (CSmartPtr<IProject> source = GetExecutionSource()) return source;
    return CSmartPtr<IProject>(this);
}

void CProjectPanoramaStitching::SetLensImageWidth()
{
    if (GetImageCount() == 0) return;
    if (CLens* lens = GetEffectiveLens()) {
        const CIntPoint size = GetImage(0)->GetRotatedSize();
        lens->SetImageWidth(uint32_t(std::max({size.x, size.y, 0})));
        lens->SetUnchanged(false);
        lens->Notify(ELensNotification::FieldOfView);
    }
}

void CProjectPanoramaStitching::Execute(CProgressNotifier& notifier, CError& report, int32_t runKind)
{
    if (!CheckImageFiles(*this, report)) return;
    SetLensImageWidth();

    CSmartPtr<Execution::CContext> context = CreateExecutionContext(report, &notifier, runKind == kRunPreview);
    if (!context) return;
    context->Initialize();
    context->LoadBitmaps();
    if (!FindImagePositions(*context) || IsTerminated()) return;

    context->SetResultBitmap(context->GetPlacedResult().GetBitmap());
    if (context->GetResultBitmap()) {
        SCropPlacement suggested; // the crop still to be had of a result that went through the crop
        if (!IsTerminated()) {
            CCropResultingImage crop;
            SCropPlacement placement;
            if (CSmartPtr<CMultiResolutionBitmap> cropped = CropResultingImage(crop, *context, placement)) {
                context->SetResultBitmap(cropped.Get());
                suggested = placement;
            }
            context->GetPlacedResult().SetBitmap(nullptr);
        }
        CMultiResolutionBitmap* result = context->GetResultBitmap();
        const CApplicationConfiguration& configuration = GetApplication().GetConfiguration();
        if (!IsTerminated() && result &&
            ((GetAntiAliasing() && GetSharpenResultingImage()) || configuration.GetForcedSharpening())) {
            SetProgressText(notifier, kMessageSharpeningResult);
            result->CreateView(0, kSharpenViewCache, kSharpenViewFlags)
                ->Sharpen(configuration.GetSharpeningStrength(), &notifier);
        }
        if (!IsTerminated() && result) {
            SetProgressText(notifier, kMessageBuildingResultPyramid);
            result->BuildPyramid(&notifier, report);
        }
        // A stopped run keeps no result.
        if (IsTerminated()) return;
        GetResult().bitmap = result;
        GetResult().crop = suggested;
    }

    const int32_t projection = GetOutputProjection();
    if (projection == kOutputEquirectangular || projection == kOutputVerticalEquirectangular) {
        const CBitmapFileLayerSet& layers = GetResult().layers;
        CQuadrilateral corners = layers.placement;
        corners.Translate({layers.originX, layers.originY});
        const double scale = context->GetPlacedResult().GetScale();
        if (scale != 0) corners.Scale(1 / scale);
        if (GetWrapping360()) corners = FullCircle(corners);
        // A one-column panorama runs as a row; its result is vertical all the same.
        int32_t kind = GetOriginalProject()->GetOutputProjection();
        if (GetRunSubtype() == kSubtypeOneColumn) kind = kOutputVerticalEquirectangular;
        GetResult().auxiliaryInformation = MakeCounted<CAuxiliaryImageInformation>(corners, kind);
    }
}

} // namespace Vantor
