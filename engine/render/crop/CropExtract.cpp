// The crop's cut: share, crop the tiles, or resample through the quadrilateral extraction.
#include "engine/render/crop/CropResultingImage.h"

#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/render/crop/QuadrilateralExtraction.h"

#include <cmath>

namespace Vantor {

namespace {

// The 1e9 limit keeps a passing value inside int32_t, so Extract can cast the corners without
// overflow; NaN and infinities fail the first test.
bool IsWholePixel(double v) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e9; }

// Whole-pixel corners of an axis-aligned rectangle of exactly width by height. Every edge is
// checked, so that a sheared or uneven quadrilateral with whole corners is resampled, never cut.
bool IsIntegralRectangle(const CQuadrilateral& q, int32_t width, int32_t height)
{
    for (size_t i = 0; i < 4; ++i)
        if (!IsWholePixel(q.Corner(i).x) || !IsWholePixel(q.Corner(i).y)) return false;
    // Exact comparison of doubles is sound here: the loop has let through only whole numbers below
    // 1e9, which a double holds exactly.
    return q.topLeft.y == q.topRight.y && q.bottomLeft.y == q.bottomRight.y && q.topLeft.x == q.bottomLeft.x &&
           q.topRight.x == q.bottomRight.x && q.topRight.x - q.topLeft.x == width &&
           q.bottomLeft.y - q.topLeft.y == height;
}

} // namespace

CSmartPtr<CMultiResolutionBitmap> CCropResultingImage::Extract(ICropContext& context,
                                                               CMultiResolutionBitmapView& source,
                                                               const CQuadrilateral& quadrilateral, int32_t width,
                                                               int32_t height, int32_t progressMessage)
{
    CError& report = context.GetErrorReport();
    CProgressNotifier* const progress = context.GetProgressNotifier();
    CMultiResolutionBitmap& bitmap = *source.GetBitmap();
    CSmartPtr<CMultiResolutionBitmap> result;
    if (IsIntegralRectangle(quadrilateral, width, height)) {
        const int32_t left = int32_t(quadrilateral.topLeft.x), top = int32_t(quadrilateral.topLeft.y);
        // Hands back the source object itself, not a copy, so the caller's result and the source
        // can be the same bitmap.
        if (left == 0 && top == 0 && width == bitmap.GetWidth() && height == bitmap.GetHeight()) return &bitmap;
        // The four amounts move the bottom, top, left and right edges outward, so a cut is
        // negative. For a 1000 by 500 bitmap and corners (100, 20) to (900, 480) they are -20,
        // -20, -100 and -100, which leaves 800 by 460.
        result = bitmap.CropOrExtend(int32_t(quadrilateral.bottomRight.y) - bitmap.GetHeight(), -top, -left,
                                     int32_t(quadrilateral.bottomRight.x) - bitmap.GetWidth(), bitmap.GetFlags(),
                                     report, progress);
    } else {
        result = CMultiResolutionBitmap::Create(CIntPoint(width, height), bitmap.GetPixelKind(), bitmap.GetFlags(),
                                                bitmap.GetTileStore().GetManager(), report);
        if (result) {
            if (progress) progress->RestartById(progressMessage);
            // Starts from void, so that a pixel the extraction does not write still counts as
            // uncovered in the later coverage scans.
            result->FillVoid();
            auto target = result->CreateView(0, 4, 0);
            // A failed or stopped extraction drops the partly filled bitmap; callers see null, not
            // half a picture.
            if (!ExtractQuadrilateral(report, progress, *target, source,
                                      CQuadrilateral::FromRect(0, 0, width, height), quadrilateral, CImageNumber(),
                                      true))
                result = nullptr;
        }
    }
    // Failures of all three routes (crop, creation, extraction) meet here, so a null result comes
    // with an error in the report even if the failing step added none.
    if (!result) AddUnexpectedErrorIfNone(report, nullptr);
    return result;
}

} // namespace Vantor
