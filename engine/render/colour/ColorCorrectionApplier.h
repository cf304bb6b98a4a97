// CColorCorrectionApplier: colour-corrects one warped image tile by tile before it is blended into
// the result. Anchors sit at the placement points of the images around this one (and at its own
// centre), each with this image's correction relative to that image (the identity at its own
// centre); a pixel takes the mean of the anchors' corrected values, each anchor within the radius
// R weighing (R - d) / R. Alpha is never changed and void pixels are skipped.
//
// Life: made empty, Compute once for the image, then ProcessTile for each tile of its warped
// bitmap; inactive (GetActiveProcessor null) when no anchor belongs to another image. The tile
// loop is typed per pixel kind and makes no virtual call and no allocation per pixel.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/render/BitmapTileProcessor.h"
#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/ColorCorrectionContext.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CColorCorrectionApplier final : public IBitmapTileProcessor {
public:
    struct CAnchor {
        double x = 0;
        double y = 0;
        CSmartPtr<CColorCorrection> correction; // prepared for application
    };

    CColorCorrectionApplier() = default;
    CColorCorrectionApplier(const CColorCorrectionApplier&) = delete;
    CColorCorrectionApplier& operator=(const CColorCorrectionApplier&) = delete;

    // Takes the radius, the offsets from warped-bitmap pixels to result pixels and the anchors.
    // False, without anchors, when the image has no bitmap or the run was cancelled.
    bool Compute(IColorCorrectionContext& context, IColorCorrectionImageInfo& image, const CPlacedBitmap& warpedImage);
    // This applier when some anchor belongs to another image, else null.
    IBitmapTileProcessor* GetActiveProcessor() { return m_active ? this : nullptr; }

    // Corrects the tile's pixels in place and marks the tile modified. False when the notifier
    // asks to stop (rows done so far stay corrected, and the tile is marked modified). A tile of
    // another pixel kind than the working one is left unchanged.
    bool ProcessTile(CTileAccess& tile, IProgressNotifier* progress) override;
    bool IsTileConcerned(int32_t) const override { return true; }
    void Notify() override {}

    // Anchors appended directly, for a caller that has its corrections at hand; an anchor whose
    // correction is not of the applier's kind is not taken. The correction is prepared here.
    void SetUp(PixelKind kind, double radius, double offsetX, double offsetY);
    void AddAnchor(double x, double y, CColorCorrection* correction, bool otherImage);

    const std::vector<CAnchor>& GetAnchors() const { return m_anchors; }
    bool IsActive() const { return m_active; }
    PixelKind GetPixelKind() const { return m_kind; }
    double GetRadius() const { return m_radius; }
    double GetOffsetX() const { return m_offsetX; }
    double GetOffsetY() const { return m_offsetY; }

private:
    // What the tile loop reads of one anchor: its point and one table per channel in memory order.
    struct CAnchorTables {
        double x = 0;
        double y = 0;
        const float* table[3] = {};
    };

    void BuildAnchors(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                      const CPlacedBitmap& warpedImage, double scale);
    template <PixelKind Kind>
    bool CorrectTile(CTileAccess& tile, IProgressNotifier* progress);

    std::vector<CAnchor> m_anchors;
    std::vector<CAnchorTables> m_tables;
    bool m_active = false;
    PixelKind m_kind = 0;
    double m_radius = 0;
    double m_offsetX = 0;
    double m_offsetY = 0;
};

} // namespace Vantor
