#include "engine/stitching/BlendSeams.h"

#include "engine/bitmapio/ImageNumber.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectBase.h"
#include "engine/render/seams/SeamPlacement.h"
#include "engine/render/seams/SeamSearch.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <vector>

namespace Vantor::Execution {

namespace {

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

// The seam against one neighbour. direction: the seam's direction code (1 left neighbour, 4 last
// rows, 8 first rows); neighbourDirection: where the project finds the neighbour (0 row - 1, 1 row
// + 1, 2 column - 1); origin: the result's origin in result pixels; imageRect: the added image in
// result pixels. A left seam in a row wrapping 360 degrees counts the row's first image only on
// the near side of its centre (LimitWrappedSeam). A too small overlap is reported to the context's
// error report unless the first levels work at a reduced scale. True when the search holds a band
// (CSeamSearch::GetBandAt); false when the project has no image there or the search made no band.
bool FindBlendSeam(CContext& context, int32_t direction, int32_t neighbourDirection, CImageInfo& info,
                   const CDoublePoint& origin, CMultiResolutionBitmapView& warpedView,
                   CMultiResolutionBitmapView& resultView, CDoubleRect imageRect, CSeamSearch& search)
{
    CProject& project = context.GetProject();
    const CImageNumber number = info.GetImageNumber();
    CImageInfo* neighbour = context.FindNeighbourImageInfo(number, neighbourDirection);
    if (!neighbour) return false;

    const double scale = context.GetPlacedResult().GetScale();
    CDoubleRect neighbourRect = GetResultPixelRectangle(neighbour->GetExtent(), scale, origin);
    if (project.GetWrapping360() && neighbourDirection == kGridLeft)
        LimitWrappedSeam(int32_t(number.GetColumnIndex()), info.GetImagePosition().GetCentre().x * scale - origin.x,
                         neighbour->GetImagePosition().GetCentre().x * scale - origin.x, imageRect, neighbourRect);

    // Searches at the reduced scale of the first levels report no small overlaps.
    const bool quiet = context.GetLevelScale(0) > context.GetLevelScale(2);
    return search.Search(resultView, warpedView, direction, imageRect, neighbourRect, project.GetImageBlending(),
                         &context.GetErrors(), number.GetText(), neighbour->GetImageNumber().GetText(), quiet);
}

} // namespace

bool ComputeBlendSeams(CContext& context, CBlend& blend, const CPlacedBitmap& warped, uint32_t neighbourMask,
                       CImageInfo& info)
{
    CMultiResolutionBitmap* bitmap = warped.GetBitmap();
    if (!bitmap) {
        blend.SetRecords({}, CBitmapLevel());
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
    CSeamSearch search;
    for (const CSeamKind& seam : kSeamKinds) {
        if (!(neighbourMask & seam.maskBit)) continue;
        CSeamRecord& record = records.emplace_back();
        record.Initialize(seam.recordKind, level.width, level.height);
        if (!warpedView || !resultView ||
            !FindBlendSeam(context, seam.direction, seam.neighbourDirection, info, origin, *warpedView, *resultView,
                           imageRect, search))
            continue;
        for (size_t i = 0; i < record.pairs.size(); ++i) {
            int32_t lower = 0, upper = 0;
            search.GetBandAt(int32_t(i), lower, upper);
            record.pairs[i] = seam.recordKind == CSeamRecord::kLastRows ? CSeamPair{upper, lower}
                                                                       : CSeamPair{lower, upper};
        }
        record.Finish();
    }
    blend.SetRecords(std::move(records), level);
    return true;
}

} // namespace Vantor::Execution
