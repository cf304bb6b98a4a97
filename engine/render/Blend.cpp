// The seam blend's build step: one record per neighbour seam, searched against the context's
// result, and the blend area on the tile grid.
#include "engine/render/Blend.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/ImageNumber.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectBase.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/ExecutionImageInfo.h"
#include "engine/render/PlacedBitmap.h"
#include "engine/render/SeamPlacement.h"
#include "engine/render/SeamSearch.h"

#include <cmath>

namespace Vantor {

namespace {

// One row of the seam table: the mask bit that requests the seam, the direction handed to the
// search, the grid direction in which the neighbour is looked up, and the kind of record to fill.
struct CSeamKind {
    uint32_t maskBit;
    int32_t direction;
    int32_t neighbourDirection;
    uint32_t recordKind;
};

// Tiles each view of a search keeps.
constexpr int32_t kSeamViewCache = 4;

// In record order.
constexpr CSeamKind kSeamKinds[] = {
    {CBlend::kColumnBefore, 1, 2, CSeamRecord::kFirstColumn},
    {CBlend::kRowAfter, 8, 1, CSeamRecord::kFirstRows},
    {CBlend::kRowBefore, 4, 0, CSeamRecord::kLastRows},
};

// Rounds towards minus infinity where C++ division cuts towards zero: -5 by 4 gives -1, whose
// product -4 exceeds -5, so the result is -2. Expects a positive divisor.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    const int64_t q = value / divisor;
    return q * divisor > value ? q - 1 : q;
}

// The inclusive pixel rectangle widened to whole tiles, as a rectangle with exclusive right and
// bottom: a right or bottom pixel that starts a tile brings that tile in.
CDoubleRect SnapToTiles(const CDoubleRect& r, const CBitmapLevel& level)
{
    // Keeps a level without a tile size from causing a division by zero.
    const int64_t w = std::max(level.tileWidth, 1);
    const int64_t h = std::max(level.tileHeight, 1);
    auto trunc = [](double v) { return int64_t(std::trunc(v)); };
    // With tiles 256 wide, left 300 goes to 256. Right 511 gives 512, while right 512, the first
    // pixel of the next tile, gives 768.
    return {double(FloorDivide(trunc(r.left), w) * w), double(FloorDivide(trunc(r.top), h) * h),
            double(FloorDivide(trunc(r.right) + w, w) * w), double(FloorDivide(trunc(r.bottom) + h, h) * h)};
}

} // namespace

// Rebuilds the records for the neighbours named in the mask. It returns true even when no seam was
// found, so the outcome has to be read from the records.
bool CBlend::ComputeSeams(Execution::CContext& context, const CPlacedBitmap& warped, uint32_t neighbourMask,
                          Execution::CImageInfo& info)
{
    CMultiResolutionBitmap* bitmap = warped.GetBitmap();
    if (!bitmap) {
        // Without a bitmap the records and area of an earlier image are dropped, not kept.
        SetRecords({}, CBitmapLevel());
        return true;
    }
    const CBitmapLevel& level = bitmap->GetLevel(0);
    const CPlacedBitmap& result = context.GetPlacedResult();
    const CDoublePoint origin = GetResultPixelOrigin(result);
    const CDoubleRect imageRect = GetResultPixelRectangle(info.GetExtent(), result.GetScale(), origin);
    CSmartPtr<CMultiResolutionBitmapView> warpedView = bitmap->CreateView(0, kSeamViewCache, 0);
    CSmartPtr<CMultiResolutionBitmapView> resultView =
        result.GetBitmap() ? result.GetBitmap()->CreateView(0, kSeamViewCache, 0) : nullptr;

    std::vector<CSeamRecord> records;
    // Shared by all seams of the image, so the bands must be copied into the record before the
    // next search.
    CSeamSearch search;
    for (const CSeamKind& seam : kSeamKinds) {
        if (!(neighbourMask & seam.maskBit)) continue;
        // The record joins the list before the search. If a view is missing or FindSeam fails, it
        // stays there as Initialize left it, without Finish. The reference holds for this pass
        // only, since the next emplace_back may move the records.
        CSeamRecord& record = records.emplace_back();
        record.Initialize(seam.recordKind, level.width, level.height);
        if (!warpedView || !resultView ||
            !FindSeam(context, seam.direction, seam.neighbourDirection, info, origin, *warpedView, *resultView,
                      imageRect, search))
            continue;
        for (size_t i = 0; i < record.pairs.size(); ++i) {
            int32_t lower = 0, upper = 0;
            search.GetBandAt(int32_t(i), lower, upper);
            // The last-rows record stores its pair the other way round, upper bound first; the two
            // other kinds store the lower bound first.
            record.pairs[i] = seam.recordKind == CSeamRecord::kLastRows ? CSeamPair{upper, lower}
                                                                       : CSeamPair{lower, upper};
        }
        record.Finish();
    }
    SetRecords(std::move(records), level);
    return true;
}

// Looks up the neighbour and searches the strip it shares with this image, with both rectangles in
// result pixels. False means no such neighbour or no seam; the search then holds nothing to read.
bool CBlend::FindSeam(Execution::CContext& context, int32_t direction, int32_t neighbourDirection,
                      Execution::CImageInfo& info, const CDoublePoint& origin, CMultiResolutionBitmapView& warpedView,
                      CMultiResolutionBitmapView& resultView, CDoubleRect imageRect, CSeamSearch& search)
{
    CProject& project = context.GetProject();
    const CImageNumber number = info.GetImageNumber();
    Execution::CImageInfo* neighbour = context.FindNeighbourImageInfo(number, neighbourDirection);
    if (!neighbour) return false;

    const double scale = context.GetPlacedResult().GetScale();
    CDoubleRect neighbourRect = GetResultPixelRectangle(neighbour->GetExtent(), scale, origin);
    // Only the left neighbour of a full-circle project gets this treatment. Centres are scaled and
    // shifted by the origin to match the rectangles, and imageRect is a copy, so no change to it
    // reaches the caller's next seam.
    if (project.GetWrapping360() && neighbourDirection == kGridLeft)
        LimitWrappedSeam(int32_t(number.GetColumnIndex()), info.GetImagePosition().GetCentre().x * scale - origin.x,
                         neighbour->GetImagePosition().GetCentre().x * scale - origin.x, imageRect, neighbourRect);

    // Searches at the reduced scale of the first levels report no small overlaps.
    const bool quiet = context.GetLevelScale(0) > context.GetLevelScale(2);
    return search.Search(resultView, warpedView, direction, imageRect, neighbourRect, project.GetImageBlending(),
                         &context.GetErrors(), number.GetText(), neighbour->GetImageNumber().GetText(), quiet);
}

// Replaces records, level and area together, so that the area matches the records held.
void CBlend::SetRecords(std::vector<CSeamRecord> records, const CBitmapLevel& level)
{
    m_records = std::move(records);
    m_level = level;
    m_area = {};
    for (size_t i = 0; i < m_records.size(); ++i) {
        const CDoubleRect snapped = SnapToTiles(m_records[i].affectedRect, level);
        // The first rectangle starts the area instead of being joined to the empty one, so the
        // result does not hang on how Union treats an empty rectangle. No records leave the area
        // empty.
        m_area = i == 0 ? snapped : m_area.Union(snapped);
    }
}

} // namespace Vantor
