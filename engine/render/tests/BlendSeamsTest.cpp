/*
 * Checks the bookkeeping around seam blending, without comparing blended pixels. It follows a
 * seam's data from the pairs of a record to its two rectangles, and from the rectangles of several
 * records to the tile-aligned area a blend works on. The placement tests cover the step before
 * that, where image extents become pixel rectangles and wrapped images are cut at their centre.
 * Cases are mostly tables of inputs and expected rectangles, and each case builds its own objects,
 * so their order does not matter.
 */
#include "BlendTesting.h"

#include "engine/imagestore/PlacedBitmap.h"
#include "engine/render/seams/SeamPlacement.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Vantor;
using namespace BitmapTesting;
using namespace BlendTesting;

namespace {

class BlendSeams : public CBitmapTest {};

} // namespace

TEST(SeamRecord, FinishSpansThePairsAndReachesTheNeighboursEdge)
{
    using K = CSeamRecord;
    // The upper value of a pair is exclusive, the rectangles are inclusive. For the first column
    // the lowest start is min(10, 12) = 10 and the last pixel max(30, 40) - 1 = 39; the affected
    // rectangle then reaches on to column 0.
    struct Case {
        uint32_t kind;
        CSeamPair firstPair, lastPair;
        CDoubleRect band, affected;
    } cases[] = {
        {K::kFirstColumn, {10, 30}, {12, 40}, {10, 0, 39, 79}, {0, 0, 39, 79}},
        {K::kLastColumn, {60, 90}, {70, 95}, {60, 0, 94, 79}, {60, 0, 99, 79}},
        {K::kFirstRows, {5, 20}, {8, 25}, {0, 5, 99, 24}, {0, 0, 99, 24}},
        {K::kLastRows, {70, 50}, {75, 55}, {0, 50, 99, 74}, {0, 50, 99, 79}},
    };
    for (const Case& c : cases) {
        CSeamRecord record;
        record.Initialize(c.kind, 100, 80);
        const bool rows = c.kind == K::kFirstColumn || c.kind == K::kLastColumn;
        ASSERT_EQ(record.pairs.size(), rows ? 80u : 100u);
        EXPECT_EQ(record.pairs.front(), CSeamPair{});
        EXPECT_EQ(record.bandRect, (CDoubleRect{0, 0, 99, 79}));
        EXPECT_EQ(record.affectedRect, record.bandRect);
        // Column and row ends are exclusive (100 and 80), unlike the 99 and 79 of the rectangles.
        EXPECT_EQ(std::tie(record.columnStart, record.columnEnd, record.rowStart, record.rowEnd),
                  std::make_tuple(0, 100, 0, 80));

        std::fill(record.pairs.begin(), record.pairs.end(), c.firstPair);
        // Only the last pair differs, so a Finish that stopped short of the end would miss the
        // larger limit.
        record.pairs.back() = c.lastPair;
        record.Finish();
        EXPECT_EQ(record.bandRect, c.band) << "kind " << c.kind;
        EXPECT_EQ(record.affectedRect, c.affected) << "kind " << c.kind;
    }
}

// Rectangles are snapped outward to the 512-pixel tiles; a last pixel that starts a tile brings
// that tile in. A failed seam covers the whole image.
TEST_F(BlendSeams, TheAreaIsTheUnionOfTheAffectedRectanglesOnTheTileGrid)
{
    using K = CSeamRecord;
    // This size needs three tiles each way, so a full area is 1536 x 1536, larger than the image.
    auto bitmap = Make(1300, 1100, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    const CBitmapLevel& level = bitmap->GetLevel(0);
    // All expected areas below are multiples of this tile size.
    ASSERT_EQ(level.tileWidth, 512);
    CSeamRecord failed;
    // Initialized but never finished, so its affected rectangle is still the whole image.
    failed.Initialize(K::kLastRows, 1300, 1100);
    // An upper value of 30 ends at pixel 29, inside the first tile, while 513 ends at pixel 512,
    // the first of the second tile, and widens the area to 1024. The last-rows seam starts at row
    // 1030, which snaps back to 1024.
    struct Case {
        std::vector<CSeamRecord> records;
        CDoubleRect area;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{MakeRecord(K::kFirstColumn, 1300, 1100, {10, 30})}, {0, 0, 512, 1536}},
        {{MakeRecord(K::kFirstColumn, 1300, 1100, {10, 513})}, {0, 0, 1024, 1536}},
        {{MakeRecord(K::kFirstRows, 1300, 1100, {600, 700})}, {0, 0, 1536, 1024}},
        {{MakeRecord(K::kLastRows, 1300, 1100, {1050, 1030})}, {0, 1024, 1536, 1536}},
        {{MakeRecord(K::kLastRows, 1300, 1100, {1050, 1030}), MakeRecord(K::kFirstColumn, 1300, 1100, {10, 30})},
         {0, 0, 1536, 1536}},
        {{failed}, {0, 0, 1536, 1536}},
    };
    for (const Case& c : cases) {
        CBlend blend;
        blend.SetRecords(c.records, level);
        EXPECT_EQ(blend.GetArea(), c.area) << c.records.size() << " records";
        // A blend without records offers no processor at all; otherwise it offers itself.
        EXPECT_EQ(blend.GetActiveProcessor(), c.records.empty() ? nullptr : &blend);
    }

    // Only the bottom row of tiles meets the area of a last-rows seam.
    CBlend blend;
    blend.SetRecords({MakeRecord(K::kLastRows, 1300, 1100, {1050, 1030})}, level);
    for (int32_t row = 0; row < level.tilesDown; ++row)
        for (int32_t column = 0; column < level.tilesAcross; ++column)
            EXPECT_EQ(blend.IsTileConcerned(level.GetTileIndex(row, column)), row == 2) << row << ", " << column;
    // Indices outside the level's tiles must be answered with false.
    EXPECT_FALSE(blend.IsTileConcerned(level.endTile));
    EXPECT_FALSE(blend.IsTileConcerned(-1));
}

TEST(SeamPlacement, ExtentsBecomeRoundedResultPixelsFromTheResultsOrigin)
{
    CPlacedBitmap result(CQuadrilateral::FromRect(-90, -45, 90, 45), nullptr, 10);
    const CDoublePoint origin = GetResultPixelOrigin(result);
    EXPECT_EQ(origin.x, -900);
    EXPECT_EQ(origin.y, -450);
    // At 10 pixels per unit -10.04 becomes -100.4, and 900 more gives 799.6, rounded to 800. The
    // top edge lands on 450.5 and shows that halves round up to 451.
    EXPECT_EQ(GetResultPixelRectangle({-10.04, 0.05, 20.26, 30.5}, 10, origin), (CDoubleRect{800, 451, 1103, 755}));
}

TEST(SeamPlacement, AWrappingRowsFirstImageCountsOnlyOnTheNearSideOfItsCentre)
{
    // A centre of 300.7 counts as pixel 300: the image then ends at 299 and the neighbour starts
    // at 301. Column 2 has the same input as column 1 but is left alone, since its neighbour is
    // not the first image.
    struct Case {
        int32_t column;
        double imageCentre, neighbourCentre;
        CDoubleRect image, neighbour;
    } cases[] = {
        // The added first image ends one pixel before its centre.
        {0, 300.7, 5000, {0, 0, 299, 100}, {4000, 0, 6000, 100}},
        // A centre at x < 1 leaves it whole.
        {0, 0.5, 5000, {0, 0, 600, 100}, {4000, 0, 6000, 100}},
        // The second image's neighbour (the first image) starts one pixel after its centre.
        {1, 900, 300.7, {500, 0, 1100, 100}, {301, 0, 600, 100}},
        {2, 900, 300.7, {500, 0, 1100, 100}, {0, 0, 600, 100}},
    };
    for (const Case& c : cases) {
        // The call changes both rectangles in place, so every case starts from fresh ones.
        CDoubleRect image = c.column == 0 ? CDoubleRect{0, 0, 600, 100} : CDoubleRect{500, 0, 1100, 100};
        CDoubleRect neighbour = c.column == 0 ? CDoubleRect{4000, 0, 6000, 100} : CDoubleRect{0, 0, 600, 100};
        LimitWrappedSeam(c.column, c.imageCentre, c.neighbourCentre, image, neighbour);
        EXPECT_EQ(image, c.image) << "column " << c.column;
        EXPECT_EQ(neighbour, c.neighbour) << "column " << c.column;
    }
}
