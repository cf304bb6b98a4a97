#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/LayerGeometry.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

struct SBox {
    int32_t left, top, width, height;
    bool operator==(const SBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SBox& b)
{
    return out << "(" << b.left << ", " << b.top << ") " << b.width << " x " << b.height;
}

SBox BoxOf(const SLayerPlacement& p)
{
    return {p.left, p.top, p.width, p.height};
}

class CTextProgress final : public IProgressNotifier2 {
public:
    bool SetProgress(double fraction) override
    {
        last = fraction;
        return ++reports < stopAfter;
    }
    void SetText(const char* text) override { texts.push_back(text); }
    void Restart(const char* text) override { texts.push_back(text); }

    int reports = 0;
    int stopAfter = 1 << 30;
    double last = -1;
    std::vector<std::string> texts;
};

// A fixture with a small tile memory manager and RGBA pixels that tell their source position.
class LayerPreparationTest : public ::testing::Test {
protected:
    void SetUp() override { SetScratchDisks({}); }

    CSmartPtr<CMultiResolutionBitmap> MakePattern(int32_t width, int32_t height)
    {
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(width, height), kPixelRGBA8, 0, manager, errors);
        EXPECT_TRUE(bitmap);
        auto view = bitmap->CreateView(0, 4, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
                const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), 7, 255};
                std::memcpy(tile->GetPixelAddressUnchecked(CIntPoint(x, y)), pixel, 4);
                tile->MarkDirty();
            }
        return bitmap;
    }

    // (x, y) of the source pixel a pattern pixel came from, or (-1, -1) for a void pixel.
    static CIntPoint SourceAt(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
    {
        auto view = bitmap.CreateView(0, 4, 0);
        const uint8_t* pixel = view->GetPixelAddress(CIntPoint(x, y));
        if (!pixel || pixel[3] == 0) return {-1, -1};
        return {pixel[0], pixel[1]};
    }

    CBitmapFileLayerSet MakeSet(int32_t canvasWidth, int32_t canvasHeight, const CQuadrilateral& placement)
    {
        CBitmapFileLayerSet set;
        set.placementValid = true;
        set.placement = placement;
        set.canvasWidth = canvasWidth;
        set.canvasHeight = canvasHeight;
        return set;
    }

    static CPlacedBitmap Placed(const CQuadrilateral& corners, double scale, CMultiResolutionBitmap* bitmap)
    {
        return CPlacedBitmap(corners, bitmap, scale);
    }

    CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(16);
};

} // namespace

TEST_F(LayerPreparationTest, LayerBoxesForAKnownPlacement)
{
    // A canvas of 100 x 50 showing the layers' area (10, 20) to (210, 120): two layer units a pixel.
    CError errors;
    const SLayerCanvas canvas = MakeLayerCanvas(CQuadrilateral::FromRect(10, 20, 210, 120), 100, 50, false, errors);
    EXPECT_FALSE(errors.HasErrors());
    const struct {
        CQuadrilateral corners;
        SBox box;
    } cases[] = {
        {CQuadrilateral::FromRect(50, 40, 110, 80), {20, 10, 30, 20}},
        {CQuadrilateral::FromRect(51, 41, 110.5, 79), {20, 10, 31, 20}},     // outward to whole pixels
        {CQuadrilateral::FromRect(0, 0, 30, 30), {0, 0, 10, 5}},             // clipped at the top-left
        {CQuadrilateral::FromRect(150, 100, 400, 300), {70, 40, 30, 10}},    // clipped at the bottom-right
        {CQuadrilateral::FromRect(300, 300, 400, 400), {0, 0, 0, 0}},        // wholly outside: none
        {CQuadrilateral::FromRect(-100, -100, -50, -50), {0, 0, 0, 0}},
        {CQuadrilateral::FromRect(210, 20, 300, 120), {0, 0, 0, 0}},         // touching the right edge
    };
    for (const auto& c : cases) {
        const SLayerPlacement placement = PlaceLayer(canvas, c.corners);
        EXPECT_EQ(BoxOf(placement), c.box) << c.corners.topLeft.x << ", " << c.corners.topLeft.y;
    }
    // Box pixel (0, 0) is canvas (20, 10), layer point (50, 40): the layer's own (0, 0).
    const SLayerPlacement placement = PlaceLayer(canvas, CQuadrilateral::FromRect(50, 40, 110, 80));
    EXPECT_EQ(placement.map.Map({0, 0}), (CDoublePoint{0, 0}));
    EXPECT_EQ(placement.map.Map({3, 1}), (CDoublePoint{6, 2}));
}

TEST_F(LayerPreparationTest, LayerBoxesAfterAQuarterTurn)
{
    // Layers laid out as a turned row 100 wide and 50 high; the canvas is 50 wide and 100 high, its
    // top-left the layout's top-right.
    CError errors;
    const SLayerCanvas canvas = MakeLayerCanvas(CQuadrilateral::FromRect(0, 0, 100, 50), 100, 50, true, errors);
    EXPECT_EQ(canvas.width, 50);
    EXPECT_EQ(canvas.height, 100);
    EXPECT_EQ(canvas.map.MapInverse({100, 0}), (CDoublePoint{0, 0}));
    EXPECT_EQ(canvas.map.MapInverse({0, 0}), (CDoublePoint{0, 100}));
    EXPECT_EQ(canvas.map.MapInverse({100, 50}), (CDoublePoint{50, 0}));

    const SLayerPlacement placement = PlaceLayer(canvas, CQuadrilateral::FromRect(10, 5, 30, 15));
    EXPECT_EQ(BoxOf(placement), (SBox{5, 70, 10, 20}));
    // Box pixel (0, 0) shows the layer's right end.
    EXPECT_EQ(placement.map.Map({0, 0}), (CDoublePoint{20, 0}));
}

TEST_F(LayerPreparationTest, DegeneratePlacementReportsAndGoesOn)
{
    CError errors;
    const SLayerCanvas canvas = MakeLayerCanvas(CQuadrilateral::FromRect(5, 5, 5, 5), 10, 10, false, errors);
    EXPECT_TRUE(errors.HasErrors());
    EXPECT_EQ(BoxOf(PlaceLayer(canvas, CQuadrilateral::FromRect(0, 0, 4, 4))), (SBox{0, 0, 4, 4}));
}

TEST_F(LayerPreparationTest, PreparesLayersOntoTheCanvas)
{
    const auto inside = MakePattern(8, 6);
    const auto clipped = MakePattern(8, 6);
    const auto outside = MakePattern(8, 6);
    // Canvas 12 x 8 showing layer area (2, 1) to (14, 9).
    CBitmapFileLayerSet set = MakeSet(12, 8, CQuadrilateral::FromRect(2, 1, 14, 9));
    set.layers.emplace_back("inside", Placed(CQuadrilateral::FromRect(3, 2, 11, 8), 1, inside));
    // Corners in output units, half a pixel each; the origin moves the layers by (-1, 0).
    set.originX = -1;
    set.layers.emplace_back("clipped", Placed(CQuadrilateral::FromRect(-1, 1, 3, 4), 2, clipped));
    set.layers.emplace_back("outside", Placed(CQuadrilateral::FromRect(40, 40, 44, 43), 2, outside));
    set.layers.emplace_back("empty", CPlacedBitmap());

    CTextProgress progress;
    CError errors;
    EXPECT_TRUE(set.PrepareLayers(errors, &progress, false));
    EXPECT_TRUE(set.prepared);
    EXPECT_EQ(progress.texts, std::vector<std::string>{"Preparing the layers"});
    EXPECT_DOUBLE_EQ(progress.last, 0.5); // the second of four layers is the last with pixels

    // inside: layer (4, 2) to (12, 8) after the origin, canvas (2, 1) to (10, 7), the bitmap 1:1.
    const CBitmapFileLayer& first = set.layers[0];
    ASSERT_TRUE(first.preparedBitmap);
    EXPECT_EQ((SBox{first.left, first.top, first.width, first.height}), (SBox{2, 1, 8, 6}));
    EXPECT_EQ(first.preparedBitmap->GetLevelCount(), 1);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(SourceAt(*first.preparedBitmap, x, y), CIntPoint(x, y));

    // clipped: layer (-1, 2) to (7, 8), canvas (-3, 1) to (5, 7): box (0, 1) 5 x 6 from bitmap column 3.
    const CBitmapFileLayer& second = set.layers[1];
    ASSERT_TRUE(second.preparedBitmap);
    EXPECT_EQ((SBox{second.left, second.top, second.width, second.height}), (SBox{0, 1, 5, 6}));
    EXPECT_EQ(SourceAt(*second.preparedBitmap, 0, 0), CIntPoint(3, 0));
    EXPECT_EQ(SourceAt(*second.preparedBitmap, 4, 5), CIntPoint(7, 5));

    for (size_t i : {2, 3}) {
        EXPECT_FALSE(set.layers[i].preparedBitmap) << i;
        EXPECT_EQ(set.layers[i].width, 0) << i;
    }

    // Prepared once.
    progress.texts.clear();
    EXPECT_TRUE(set.PrepareLayers(errors, &progress, false));
    EXPECT_TRUE(progress.texts.empty());
    set.Reset();
    EXPECT_FALSE(set.prepared);
    EXPECT_TRUE(set.layers.empty());
    EXPECT_FALSE(set.placementValid);
}

TEST_F(LayerPreparationTest, QuarterTurnTurnsTheMergedPicture)
{
    const auto layer = MakePattern(3, 2);
    CBitmapFileLayerSet set = MakeSet(3, 2, CQuadrilateral::FromRect(0, 0, 3, 2));
    set.mergedBitmap = MakePattern(3, 2);
    set.layers.emplace_back("layer", Placed(CQuadrilateral::FromRect(0, 0, 3, 2), 1, layer));

    CTextProgress progress;
    CError errors;
    EXPECT_TRUE(set.PrepareLayers(errors, &progress, true));
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Preparing the layers", "Turning Result"}));

    // Turned by 270 degrees: 2 x 3, source (x, y) at (y, 2 - x).
    CMultiResolutionBitmap& merged = *set.mergedBitmap;
    ASSERT_EQ(CIntPoint(merged.GetWidth(), merged.GetHeight()), CIntPoint(2, 3));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(SourceAt(merged, y, 2 - x), CIntPoint(x, y));
    // The layer lands on the turned canvas too, its pixels mapped as points: prepared (y, r) samples
    // layer point (3 - r, y), so row 0 falls on the layer's right edge (void), rows 1 and 2 show
    // the columns 2 and 1 (one row higher than the merged picture does) and column 0 is not shown.
    const CBitmapFileLayer& prepared = set.layers[0];
    ASSERT_TRUE(prepared.preparedBitmap);
    EXPECT_EQ((SBox{prepared.left, prepared.top, prepared.width, prepared.height}), (SBox{0, 0, 2, 3}));
    for (int32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(SourceAt(*prepared.preparedBitmap, y, 0), CIntPoint(-1, -1));
        for (int32_t x = 1; x < 3; ++x) EXPECT_EQ(SourceAt(*prepared.preparedBitmap, y, 3 - x), CIntPoint(x, y));
    }
}

TEST_F(LayerPreparationTest, LayersBetweenPixelsAreSampledBicubically)
{
    // One bright red pixel at (2, 2) of a 6 x 6 layer placed half a pixel to the left: prepared
    // (x, y) samples layer point (x + 0.5, y).
    CError errors;
    const auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(6, 6), kPixelRGBA8, 0, manager, errors);
    ASSERT_TRUE(bitmap);
    {
        auto view = bitmap->CreateView(0, 4, 0);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
                const uint8_t pixel[4] = {0, 0, uint8_t(x == 2 && y == 2 ? 200 : 0), 255};
                std::memcpy(tile->GetPixelAddressUnchecked(CIntPoint(x, y)), pixel, 4);
                tile->MarkDirty();
            }
    }
    CBitmapFileLayerSet set = MakeSet(6, 6, CQuadrilateral::FromRect(0, 0, 6, 6));
    set.layers.emplace_back("layer", Placed(CQuadrilateral::FromRect(-0.5, 0, 5.5, 6), 1, bitmap));
    EXPECT_TRUE(set.PrepareLayers(errors, nullptr, false));
    ASSERT_TRUE(set.layers[0].preparedBitmap);
    CMultiResolutionBitmap& prepared = *set.layers[0].preparedBitmap;
    EXPECT_EQ(prepared.GetLastDirection(), 3);
    EXPECT_EQ(bitmap->GetLastDirection(), 3);

    auto view = prepared.CreateView(0, 4, 0);
    const auto red = [&](int32_t x, int32_t y) { return int(view->GetPixelAddress(CIntPoint(x, y))[2]); };
    // Both neighbours of the point 2.5 share the peak (nearest sampling would give 200 and 0), and
    // the cubic's negative lobe pulls the next ones below zero, clamped to 0.
    EXPECT_GT(red(1, 2), 100);
    EXPECT_LT(red(1, 2), 140);
    EXPECT_EQ(red(2, 2), red(1, 2));
    EXPECT_EQ(red(0, 2), 0);
    EXPECT_EQ(red(1, 1), 0);
}

TEST_F(LayerPreparationTest, StopRequestLeavesTheSetUnprepared)
{
    CBitmapFileLayerSet set = MakeSet(8, 6, CQuadrilateral::FromRect(0, 0, 8, 6));
    set.layers.emplace_back("layer", Placed(CQuadrilateral::FromRect(0, 0, 8, 6), 1, MakePattern(8, 6)));
    CTextProgress progress;
    progress.stopAfter = 1;
    CError errors;
    EXPECT_FALSE(set.PrepareLayers(errors, &progress, false));
    EXPECT_FALSE(set.prepared);

    // Nothing to do without a valid placement or without layers.
    CBitmapFileLayerSet invalid;
    invalid.layers.emplace_back("layer", Placed(CQuadrilateral::FromRect(0, 0, 8, 6), 1, MakePattern(8, 6)));
    EXPECT_TRUE(invalid.PrepareLayers(errors, nullptr, false));
    EXPECT_FALSE(invalid.layers[0].preparedBitmap);
    CBitmapFileLayerSet none = MakeSet(8, 6, CQuadrilateral::FromRect(0, 0, 8, 6));
    EXPECT_TRUE(none.PrepareLayers(errors, nullptr, false));
    EXPECT_FALSE(none.prepared);
}
