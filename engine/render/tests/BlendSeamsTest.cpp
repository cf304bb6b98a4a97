#include "BlendTesting.h"

#include "engine/render/PlacedBitmap.h"
#include "engine/render/SeamPlacement.h"
#include "engine/render/SeamSearch.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Vantor;
using namespace BitmapTesting;
using namespace BlendTesting;

namespace {

class BlendSeams : public CBitmapTest {};

// Answers every search with the default band along the neighbour's edge, or with no band; notes
// the directions asked for.
class CDefaultBandFinder : public ISeamFinder {
public:
    bool FindSeam(int32_t direction, int32_t neighbourDirection, CSeamSearch& search) override
    {
        calls.emplace_back(direction, neighbourDirection);
        if (!found) return false;
        const double w = width, h = height;
        const CDoubleRect neighbour = direction == 1 ? CDoubleRect{-100, 0, 50, h}
                                      : direction == 8 ? CDoubleRect{0, -100, w, 50}
                                                       : CDoubleRect{0, h - 50, w, h + 100};
        if (search.SetUp({0, 0, w, h}, neighbour, direction, width, height, nullptr, "", "", true) !=
            CSeamSearch::ESetUp::Ready)
            return false;
        search.SetDefaultBand();
        return true;
    }
    bool found = true;
    int32_t width = 0, height = 0;
    std::vector<std::pair<int32_t, int32_t>> calls;
};

} // namespace

TEST(SeamRecord, FinishSpansThePairsAndReachesTheNeighboursEdge)
{
    using K = CSeamRecord;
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
        EXPECT_EQ(std::tie(record.columnStart, record.columnEnd, record.rowStart, record.rowEnd),
                  std::make_tuple(0, 100, 0, 80));

        std::fill(record.pairs.begin(), record.pairs.end(), c.firstPair);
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
    auto bitmap = Make(1300, 1100, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    const CBitmapLevel& level = bitmap->GetLevel(0);
    ASSERT_EQ(level.tileWidth, 512);
    CSeamRecord failed;
    failed.Initialize(K::kLastRows, 1300, 1100);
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
        EXPECT_EQ(blend.GetActiveProcessor(), c.records.empty() ? nullptr : &blend);
    }

    // Only the bottom row of tiles meets the area of a last-rows seam.
    CBlend blend;
    blend.SetRecords({MakeRecord(K::kLastRows, 1300, 1100, {1050, 1030})}, level);
    for (int32_t row = 0; row < level.tilesDown; ++row)
        for (int32_t column = 0; column < level.tilesAcross; ++column)
            EXPECT_EQ(blend.IsTileConcerned(level.GetTileIndex(row, column)), row == 2) << row << ", " << column;
    EXPECT_FALSE(blend.IsTileConcerned(level.endTile));
    EXPECT_FALSE(blend.IsTileConcerned(-1));
}

TEST_F(BlendSeams, TheMaskChoosesTheSeamsInTheirOrder)
{
    using K = CSeamRecord;
    struct Case {
        uint32_t mask;
        std::vector<std::pair<int32_t, int32_t>> calls; // direction code, project neighbour direction
        std::vector<uint32_t> kinds;
    } cases[] = {
        {0, {}, {}},
        {2, {}, {}},
        {CBlend::kColumnBefore, {{1, 2}}, {K::kFirstColumn}},
        {CBlend::kColumnBefore | CBlend::kRowBefore, {{1, 2}, {4, 0}}, {K::kFirstColumn, K::kLastRows}},
        {CBlend::kRowBefore | CBlend::kRowAfter | CBlend::kColumnBefore,
         {{1, 2}, {8, 1}, {4, 0}},
         {K::kFirstColumn, K::kFirstRows, K::kLastRows}},
    };
    auto warped = Make(100, 80, kPixelRGBA8);
    ASSERT_TRUE(warped);
    for (const Case& c : cases) {
        CDefaultBandFinder finder;
        finder.width = 100;
        finder.height = 80;
        CBlend blend;
        EXPECT_TRUE(blend.ComputeSeams(CPlacedBitmap({}, warped.Get(), 1), c.mask, finder));
        EXPECT_EQ(finder.calls, c.calls) << "mask " << c.mask;
        std::vector<uint32_t> kinds;
        for (const CSeamRecord& record : blend.GetRecords()) kinds.push_back(record.kind);
        EXPECT_EQ(kinds, c.kinds) << "mask " << c.mask;
        EXPECT_EQ(blend.GetActiveProcessor(), c.kinds.empty() ? nullptr : &blend);
    }
}

// The default bands lie along the neighbour's edge, 12 pixels wide; the last-rows record stores
// each pair as (upper, lower).
TEST_F(BlendSeams, EachPixelRowOrColumnTakesTheBandOfTheSearch)
{
    auto warped = Make(100, 80, kPixelRGBA8);
    ASSERT_TRUE(warped);
    CDefaultBandFinder finder;
    finder.width = 100;
    finder.height = 80;
    CBlend blend;
    blend.ComputeSeams(CPlacedBitmap({}, warped.Get(), 1),
                       CBlend::kColumnBefore | CBlend::kRowAfter | CBlend::kRowBefore, finder);
    const std::vector<CSeamRecord>& records = blend.GetRecords();
    ASSERT_EQ(records.size(), 3u);
    const CSeamPair expected[] = {{0, 12}, {0, 12}, {79, 67}};
    for (size_t r = 0; r < 3; ++r) {
        ASSERT_EQ(records[r].pairs.size(), r == 0 ? 80u : 100u);
        for (const CSeamPair& pair : records[r].pairs) ASSERT_EQ(pair, expected[r]) << "record " << r;
    }
    EXPECT_EQ(records[0].affectedRect, (CDoubleRect{0, 0, 11, 79}));
    EXPECT_EQ(records[2].affectedRect, (CDoubleRect{0, 67, 99, 79}));
}

TEST_F(BlendSeams, AFailedSearchKeepsAnEmptyRecordThatChangesNoPixel)
{
    auto warped = Make(100, 80, kPixelRGBA16);
    ASSERT_TRUE(warped);
    FillOpaque(*warped, 500);
    CDefaultBandFinder finder;
    finder.found = false;
    CBlend blend;
    blend.ComputeSeams(CPlacedBitmap({}, warped.Get(), 1), CBlend::kColumnBefore | CBlend::kRowBefore, finder);
    ASSERT_EQ(blend.GetRecords().size(), 2u);
    for (const CSeamRecord& record : blend.GetRecords()) {
        EXPECT_EQ(record.affectedRect, (CDoubleRect{0, 0, 99, 79}));
        for (const CSeamPair& pair : record.pairs) ASSERT_EQ(pair, CSeamPair{});
    }
    ASSERT_EQ(blend.GetActiveProcessor(), &blend);
    EXPECT_EQ(BlendAllTiles(blend, *warped), 1);
    const std::vector<uint32_t> alphas = ReadAlphas(*warped);
    EXPECT_EQ(std::count(alphas.begin(), alphas.end(), 65535u), 100 * 80);
}

TEST(SeamPlacement, ExtentsBecomeRoundedResultPixelsFromTheResultsOrigin)
{
    CPlacedBitmap result(CQuadrilateral::FromRect(-90, -45, 90, 45), nullptr, 10);
    const CDoublePoint origin = GetResultPixelOrigin(result);
    EXPECT_EQ(origin.x, -900);
    EXPECT_EQ(origin.y, -450);
    EXPECT_EQ(GetResultPixelRectangle({-10.04, 0.05, 20.26, 30.5}, 10, origin), (CDoubleRect{800, 451, 1103, 755}));
}

TEST(SeamPlacement, AWrappingRowsFirstImageCountsOnlyOnTheNearSideOfItsCentre)
{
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
        CDoubleRect image = c.column == 0 ? CDoubleRect{0, 0, 600, 100} : CDoubleRect{500, 0, 1100, 100};
        CDoubleRect neighbour = c.column == 0 ? CDoubleRect{4000, 0, 6000, 100} : CDoubleRect{0, 0, 600, 100};
        LimitWrappedSeam(c.column, c.imageCentre, c.neighbourCentre, image, neighbour);
        EXPECT_EQ(image, c.image) << "column " << c.column;
        EXPECT_EQ(neighbour, c.neighbour) << "column " << c.column;
    }
}
