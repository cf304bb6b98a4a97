// CCropResultingImage: the crop of a rendered panorama. CropResult cuts the void border away,
// straightens the cut along the starting row when rows are aligned or the panorama wraps, limits a
// 360-degree panorama to the span between the centres of the first and last images of that row,
// keeps only the largest fully covered rectangle when asked (autoCrop, or a wrapping panorama that
// covers both poles), applies the preview size, and describes the cut in the crop placement.
//
// Quadrilaterals are corners (top-left, top-right, bottom-left, bottom-right) in pixels of the
// bitmap named; "top" is the side of row 0 (the smaller y). Rectangles found by scanning give the
// exclusive right and bottom edges, so width = right - left. A class without data; the steps are
// its operations (CropCoverage.cpp scans, CropGeometry.cpp moves corners, CropExtract.cpp cuts).
// Runs on the engine's worker thread.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/render/crop/CropContext.h"

#include <cstdint>

namespace Vantor {

class CMultiResolutionBitmapView;

// Progress texts of the cuts and the warning of a failed covered-rectangle search.
inline constexpr int32_t kMessageCroppingPanorama360 = 10317;
inline constexpr int32_t kMessageCroppingPanorama = 10600;
inline constexpr int32_t kMessageCroppingToCoveredArea = 10234;
inline constexpr int32_t kMessageBringingToFinalSize = 10402;
inline constexpr int32_t kMessageNoCoveredRectangle = 10185;

class CCropResultingImage {
public:
    virtual ~CCropResultingImage() = default;

    // The cropped output, or null when the run was stopped or a cut failed (the report then holds
    // the reason). A wholly void result comes back uncropped.
    CSmartPtr<CMultiResolutionBitmap> CropResult(ICropContext& context, SCropPlacement& placement);

    // The box of the non-void pixels: false when there is none.
    static bool FindNonVoidBounds(CMultiResolutionBitmap& bitmap, CQuadrilateral& quadrilateral, int32_t& width,
                                  int32_t& height);
    // The largest fully covered rectangle inside the axis-aligned quadrilateral. With wrap the full
    // width is kept and only rows are cut; otherwise the search starts from the row between the
    // centres a and b (result pixels) and the columns between them. False when that first row is
    // not covered.
    static bool FindCoveredRectangle(CMultiResolutionBitmap& bitmap, CQuadrilateral& quadrilateral, int32_t& width,
                                     int32_t& height, const CDoublePoint& a, const CDoublePoint& b, bool wrap);

    // Turns the quadrilateral along the line through the centres of the first and last images of
    // the starting row; nothing when that line is level (within 0.005 pixels) or upright.
    static void AlignToStartRow(ICropContext& context, CQuadrilateral& quadrilateral, int32_t& width,
                                int32_t& height);
    // Cuts the quadrilateral at the feet of those two centres on its top and bottom edges.
    static void LimitToRowCentres(ICropContext& context, CQuadrilateral& quadrilateral, int32_t& width,
                                  int32_t& height);
    // Those two centres in pixels of an output of the given size made from the quadrilateral of the
    // rendered result (the output's centre for both when the starting row is empty). False, with the
    // fit's message, for a degenerate quadrilateral.
    static bool MapRowCentres(ICropContext& context, const CQuadrilateral& placement, int32_t outputWidth,
                              int32_t outputHeight, CDoublePoint& a, CDoublePoint& b);
    // The covered rectangle when it is wanted and found (warning 10185 otherwise), else the
    // non-void bounds; rectangle, width and height start as the whole output.
    static void ChooseCrop(ICropContext& context, CMultiResolutionBitmap& output, CQuadrilateral& rectangle,
                           int32_t& width, int32_t& height, const CDoublePoint& a, const CDoublePoint& b);
    // The preview's fixed width or height; a wrapping panorama covering both poles made two to one.
    static void ApplyPreviewSize(ICropContext& context, int32_t& width, int32_t& height);
    // A rectangle of an output of the given size, made from the placement's quadrilateral of the
    // rendered result, in pixels of the rendered result. False, with the fit's message, for a
    // degenerate quadrilateral.
    static bool MapToResult(CError& report, const CQuadrilateral& placement, int32_t outputWidth,
                            int32_t outputHeight, const CQuadrilateral& rectangle, CQuadrilateral& mapped);
    // Describes the largest covered rectangle of the final, uncropped output in the placement, or
    // makes the placement not valid when the output was already cut to it or none is found.
    static void SuggestCrop(ICropContext& context, CMultiResolutionBitmap& output, SCropPlacement& placement,
                            const CDoublePoint& a, const CDoublePoint& b);

    // The quadrilateral of the source as a new bitmap of width by height: the source itself when it
    // is exactly the whole source, a crop when it is a whole-pixel axis-aligned rectangle of that
    // size, else a bicubic resampling under the progress text. Null on failure, with a message in
    // the context's report.
    static CSmartPtr<CMultiResolutionBitmap> Extract(ICropContext& context, CMultiResolutionBitmapView& source,
                                                     const CQuadrilateral& quadrilateral, int32_t width,
                                                     int32_t height, int32_t progressMessage);
};

// Some image of the first row reaches the north pole (extent top at least 89.5 degrees) and some
// image of the last row the south pole (extent bottom at most -89.5).
bool CoversBothPoles(const ICropContext& context);

// The entry point of the panorama execution: the crop's result, null to keep the context's output.
CSmartPtr<CMultiResolutionBitmap> CropResultingImage(CCropResultingImage& crop, ICropContext& context,
                                                     SCropPlacement& placement);

} // namespace Vantor
