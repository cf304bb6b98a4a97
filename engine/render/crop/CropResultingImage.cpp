// The crop of a rendered panorama, step by step, and the choice of its rectangle.
#include "engine/render/crop/CropResultingImage.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <algorithm>

namespace Vantor {

namespace {

// A source view for a cut: tiles of two tile rows (bicubic samples reach into the next row), at
// most 64.
CSmartPtr<CMultiResolutionBitmapView> MakeSourceView(CMultiResolutionBitmap& bitmap)
{
    // For example, 10 tiles across give 22 tiles, 3 give 8 and are raised to 9, and 40 give 82 and
    // are cut to 64.
    const int32_t tiles = std::clamp(2 * bitmap.GetLevel(0).tilesAcross + 2, 9, 64);
    return bitmap.CreateView(0, tiles, 0);
}

// ChooseCrop and SuggestCrop share this test so that they exclude each other: the covered
// rectangle is either applied to the output or merely suggested.
bool WantsCoveredRectangle(const ICropContext& context)
{
    const SCropSettings& settings = context.GetSettings();
    return settings.autoCrop || (settings.wrapping360 && CoversBothPoles(context));
}

} // namespace

void CCropResultingImage::ChooseCrop(ICropContext& context, CMultiResolutionBitmap& output, CQuadrilateral& rectangle,
                                     int32_t& width, int32_t& height, const CDoublePoint& a, const CDoublePoint& b)
{
    if (WantsCoveredRectangle(context)) {
        // A failed search leaves rectangle, width and height untouched, so the fallback below
        // still starts from the whole output.
        if (FindCoveredRectangle(output, rectangle, width, height, a, b, context.GetSettings().wrapping360)) return;
        context.GetErrorReport().AddWarning(kMessageNoCoveredRectangle);
    }
    // The return value can be ignored: for a wholly void output the arguments keep describing the
    // whole of it.
    FindNonVoidBounds(output, rectangle, width, height);
}

void CCropResultingImage::SuggestCrop(ICropContext& context, CMultiResolutionBitmap& output,
                                      SCropPlacement& placement, const CDoublePoint& a, const CDoublePoint& b)
{
    // The first condition skips the costly search when the crop was already applied. When the
    // search fails, just the valid flag changes and the placement keeps the whole output's corners
    // and size.
    if (WantsCoveredRectangle(context) ||
        !FindCoveredRectangle(output, placement.quadrilateral, placement.width, placement.height, a, b,
                              context.GetSettings().wrapping360))
        placement.valid = false;
}

// The placement changes its frame on the way: first the whole rendered result, then the cut in
// pixels of that result, and at the end a suggestion in pixels of the final output. Each use has
// to come before the next overwrite.
CSmartPtr<CMultiResolutionBitmap> CCropResultingImage::CropResult(ICropContext& context, SCropPlacement& placement)
{
    const SCropSettings& settings = context.GetSettings();
    CError& report = context.GetErrorReport();
    CSmartPtr<CMultiResolutionBitmap> output = context.GetRenderedResult();
    if (!output) {
        AddUnexpectedErrorIfNone(report, nullptr);
        return nullptr;
    }
    context.SetOutput(output);
    placement.valid = true;
    placement.width = output->GetWidth();
    placement.height = output->GetHeight();
    placement.quadrilateral = CQuadrilateral::FromRect(0, 0, placement.width, placement.height);
    context.PublishResultLayers(placement);
    if (context.IsTerminated()) return nullptr;

    // For a void result the placement stays valid and keeps the full rectangle set above.
    if (!FindNonVoidBounds(*output, placement.quadrilateral, placement.width, placement.height)) return output;
    const bool severalImages = settings.imageCount > 1;
    // Straightening has to precede limiting. It encloses the old corners and so may widen the cut,
    // which would undo a limit already set at the centres.
    if ((settings.alignRowsHorizontally || settings.wrapping360) && severalImages)
        AlignToStartRow(context, placement.quadrilateral, placement.width, placement.height);
    if (settings.wrapping360 && severalImages)
        LimitToRowCentres(context, placement.quadrilateral, placement.width, placement.height);

    // The temporary view lives until the end of the full statement, so it outlasts the extraction
    // that reads from it.
    output = Extract(context, *MakeSourceView(*output), placement.quadrilateral, placement.width, placement.height,
                     settings.wrapping360 ? kMessageCroppingPanorama360 : kMessageCroppingPanorama);
    if (!output) return nullptr;
    context.SetOutput(output);

    // The rectangle of the output to keep, and the size to bring it to.
    const int32_t outputWidth = output->GetWidth(), outputHeight = output->GetHeight();
    CDoublePoint a, b;
    if (!MapRowCentres(context, placement.quadrilateral, outputWidth, outputHeight, a, b)) return nullptr;
    const CQuadrilateral whole = CQuadrilateral::FromRect(0, 0, outputWidth, outputHeight);
    CQuadrilateral rectangle = whole;
    int32_t width = outputWidth, height = outputHeight;
    ChooseCrop(context, *output, rectangle, width, height, a, b);
    // Changes the target size but not the rectangle, so the second cut also scales: a 2000 by 1000
    // rectangle with a fixed width of 500 is brought to 500 by 250.
    ApplyPreviewSize(context, width, height);

    // The placement describes the final image: its corners in the rendered result and its size.
    CQuadrilateral mapped;
    // Needs the first cut's corners and size, so it must run before the placement is overwritten
    // below.
    if (!MapToResult(report, placement.quadrilateral, outputWidth, outputHeight, rectangle, mapped)) return nullptr;
    placement.quadrilateral = mapped;
    placement.width = width;
    placement.height = height;
    // Comparing sizes alone is not enough: a 900 by 450 rectangle of a 1000 by 500 output, scaled
    // to a fixed width of 1000, has the old size but still needs the cut.
    if (width != outputWidth || height != outputHeight || !(rectangle == whole)) {
        output = Extract(context, *MakeSourceView(*output), rectangle, width, height,
                         settings.autoCrop ? kMessageCroppingToCoveredArea : kMessageBringingToFinalSize);
        if (!output) return nullptr;
        context.SetOutput(output);
    }

    if (context.IsTerminated()) return nullptr;
    // Published while the placement still refers to the rendered result; the suggestion below
    // replaces those values.
    context.PublishResultLayers(placement);
    if (context.IsTerminated()) return nullptr;

    // The crop a user might still want: the largest covered rectangle of the final output.
    if (!MapRowCentres(context, placement.quadrilateral, output->GetWidth(), output->GetHeight(), a, b)) return nullptr;
    // The centres were mapped through the old corners just above, so the placement can now be
    // reset to the final output, the area in which SuggestCrop searches.
    placement.width = output->GetWidth();
    placement.height = output->GetHeight();
    placement.quadrilateral = CQuadrilateral::FromRect(0, 0, placement.width, placement.height);
    SuggestCrop(context, *output, placement, a, b);
    return output;
}

CSmartPtr<CMultiResolutionBitmap> CropResultingImage(CCropResultingImage& crop, ICropContext& context,
                                                     SCropPlacement& placement)
{
    return crop.CropResult(context, placement);
}

} // namespace Vantor
