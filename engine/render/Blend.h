// CBlend: fades an added (warped) image into the stitched result along up to three seams with
// neighbours already rendered, by lowering the image's alpha: below the transition band the image
// keeps alpha 1 (the result stays, its holes are still filled), across the band the alpha rises
// linearly, beyond it the image is unchanged. The result is not touched.
//
// ComputeSeams builds one record per neighbour named in the mask, in the order: previous image of
// the row (left edge), row after (first pixel rows), row before (last pixel rows); FindSeam
// searches each seam against the context's result, with the image and its neighbour placed in
// result pixels by their extents. The blend area is the union of the records' affected
// rectangles snapped outward to the tile grid; only tiles meeting it are concerned. A seam whose
// search fails keeps an empty record, which changes no pixel but puts the whole image in the
// area. One rendering call on one thread uses a blend; tiles are locked by the caller.
#pragma once

#include "engine/foundation/DoubleRect.h"
#include "engine/foundation/GeometryPoint.h"
#include "engine/imagestore/BitmapLevel.h"
#include "engine/render/BitmapTileProcessor.h"
#include "engine/render/SeamRecord.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CMultiResolutionBitmapView;
class CPlacedBitmap;
class CSeamSearch;

namespace Execution {
class CContext;
class CImageInfo;
} // namespace Execution

class CBlend : public IBitmapTileProcessor {
public:
    // Bits of the neighbour mask: the previous image of the row is in the result; the row before
    // is (rows rendered after the starting row); the row after is (rows rendered before it).
    enum : uint32_t { kColumnBefore = 1, kRowBefore = 4, kRowAfter = 8 };

    // Replaces the records with one per seam of the mask over the warped image's level 0 and
    // computes the blend area; info is the added image. Always true; nothing is blended for an
    // image without a bitmap, and every search fails while the context has no result bitmap.
    bool ComputeSeams(Execution::CContext& context, const CPlacedBitmap& warped, uint32_t neighbourMask,
                      Execution::CImageInfo& info);
    // The seam against one neighbour. direction: the seam's direction code (1 left neighbour,
    // 4 last rows, 8 first rows); neighbourDirection: where the project finds the neighbour (0 row
    // - 1, 1 row + 1, 2 column - 1); origin: the result's origin in result pixels; imageRect: the
    // added image in result pixels. A left seam in a row wrapping 360 degrees counts the row's
    // first image only on the near side of its centre (LimitWrappedSeam). A too small overlap is
    // reported to the context's error report unless the first levels work at a reduced scale.
    // True when the search holds a band (CSeamSearch::GetBandAt); false when the project has no
    // image there or the search made no band.
    static bool FindSeam(Execution::CContext& context, int32_t direction, int32_t neighbourDirection,
                         Execution::CImageInfo& info, const CDoublePoint& origin,
                         CMultiResolutionBitmapView& warpedView, CMultiResolutionBitmapView& resultView,
                         CDoubleRect imageRect, CSeamSearch& search);
    // Takes records made elsewhere and computes the area on the tile grid of the level.
    void SetRecords(std::vector<CSeamRecord> records, const CBitmapLevel& level);

    // This blend, or null when its area is empty (no seam was asked for).
    IBitmapTileProcessor* GetActiveProcessor() { return HasArea() ? this : nullptr; }

    // Applies every record to the part of the tile inside the blend area and marks the tile
    // modified; reports record i of n as i / n and answers false when the notifier says stop.
    bool ProcessTile(CTileAccess& tile, IProgressNotifier* progress) override;
    // The tile (a number of level 0) meets the blend area.
    bool IsTileConcerned(int32_t index) const override;
    void Notify() override {}

    const std::vector<CSeamRecord>& GetRecords() const { return m_records; }
    const CDoubleRect& GetArea() const { return m_area; }

private:
    bool HasArea() const { return m_area.right > m_area.left && m_area.bottom > m_area.top; }
    // Clips [x0, x1) x [y0, y1) to the area; true when something is left.
    bool ClipToArea(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;

    std::vector<CSeamRecord> m_records;
    CDoubleRect m_area;
    CBitmapLevel m_level;
};

} // namespace Vantor
