// CBlend: fades an added (warped) image into the stitched result along up to three seams with
// neighbours already rendered, by lowering the image's alpha: below the transition band the image
// keeps alpha 1 (the result stays, its holes are still filled), across the band the alpha rises
// linearly, beyond it the image is unchanged. The result is not touched.
//
// The records come from the run that adds the image (one per neighbour seam, built by the
// stitching's ComputeBlendSeams); the blend area is the union of the records' affected rectangles
// snapped outward to the tile grid, and only tiles meeting it are concerned. An empty record
// changes no pixel but puts the whole image in the area. One rendering call on one thread uses a
// blend; tiles are locked by the caller.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/imagestore/BitmapLevel.h"
#include "engine/render/BitmapTileProcessor.h"
#include "engine/render/seams/SeamRecord.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CBlend : public IBitmapTileProcessor {
public:
    // Bits of the neighbour mask: the previous image of the row is in the result; the row before
    // is (rows rendered after the starting row); the row after is (rows rendered before it).
    enum : uint32_t { kColumnBefore = 1, kRowBefore = 4, kRowAfter = 8 };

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
