// Feature samples, zone layouts and the placement of a search's samples.
#include "PositionSearchTesting.h"

#include "engine/alignment/FeatureSamples.h"
#include "engine/alignment/FindPosition.h"
#include "engine/alignment/SamplePlacement.h"
#include "engine/alignment/ZoneLayouts.h"
#include "engine/imagestore/PixelCloud.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using namespace Vantor;
using namespace PositionSearchTesting;
using namespace BitmapTesting;

std::set<std::pair<double, double>> PositionsOf(const CPixelCloud& cloud)
{
    std::set<std::pair<double, double>> positions;
    for (const CPixelCloudPoint& point : cloud.GetPoints()) positions.insert({point.position.x, point.position.y});
    return positions;
}

class SamplePlacementTest : public CBitmapTest {
protected:
    // A void view but for 3 x 3 patches at the given centres (the centre brightest): each makes the
    // one valid spot of the scan lattice it is centred on.
    CSmartPtr<CMultiResolutionBitmapView> Spots(std::vector<CIntPoint> centres, int32_t width = 60, int32_t height = 40,
                                                int32_t peak = 250)
    {
        bitmap = Make(width, height, kPixelGrey8);
        Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* p) {
            int grey = 100, alpha = 0;
            for (const CIntPoint& c : centres)
                if (std::abs(x - c.x) <= 1 && std::abs(y - c.y) <= 1)
                    grey = x == c.x && y == c.y ? peak : 180, alpha = 255;
            Grey8(p, grey, alpha);
        });
        return bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    }
    CSmartPtr<CMultiResolutionBitmapView> Textured(int32_t width, int32_t height, bool voidPixels = false)
    {
        bitmap = Make(width, height, kPixelGrey8);
        Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* p) { Grey8(p, Texture(x, y), voidPixels ? 0 : 255); });
        return bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    }

    CSmartPtr<CMultiResolutionBitmap> bitmap;
};

TEST_F(SamplePlacementTest, FeatureSamplesTakeFivePointsPerSpotBestFirst)
{
    // Spots on the scan lattice (rows by 3 from y = 1; x from 1, or 2 when y mod 4 is 2 or 3, by 3).
    struct Case {
        const char* what;
        std::vector<CIntPoint> centres;
        int32_t wanted, added;
    };
    const Case cases[] = {
        {"two spots, seven wanted", {{11, 10}, {32, 19}}, 7, 10},
        {"one spot, seven wanted", {{11, 10}}, 7, 5},
        {"two spots, five wanted", {{11, 10}, {32, 19}}, 5, 5},
        {"nothing wanted", {{11, 10}}, 0, 0},
    };
    for (const Case& c : cases) {
        auto view = Spots(c.centres);
        CPixelCloud cloud;
        EXPECT_EQ(AddFeatureSamples(*view, {0, 0, 60, 40}, cloud, c.wanted), c.added) << c.what;
        ASSERT_EQ(cloud.GetCount(), size_t(c.added)) << c.what;
        if (c.added == 0) continue;
        const CPixelCloudPoint& first = cloud.GetPoints()[0];
        EXPECT_EQ(first.tag, 1) << c.what;
        EXPECT_EQ(first.luminance, 250 * 257) << c.what;
        EXPECT_EQ(cloud.GetPoints()[1].position, (CDoublePoint{first.position.x - 1, first.position.y - 1})) << c.what;
    }
}

TEST_F(SamplePlacementTest, ASpotBesideASaturatedPixelIsNeverUsed)
{
    auto view = Spots({{11, 10}}, 60, 40, 255); // the centre is saturated
    CPixelCloud cloud;
    EXPECT_EQ(AddFeatureSamples(*view, {0, 0, 60, 40}, cloud, 20), 0);
}

TEST_F(SamplePlacementTest, ZoneSharesFollowTheLayoutOfTheRelativePosition)
{
    const SZoneShares top = ComputeZoneShares(4, 0.5, 525, PT_PANORAMA_STITCHING_1_ROW);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(top.spots[i], 37) << i;
        EXPECT_EQ(top.random[i], 38) << i;
    }
    EXPECT_EQ(top.spots[6], 40);
    EXPECT_EQ(top.random[6], 35);

    const SZoneShares sides = ComputeZoneShares(7, 0.5, 525, PT_PANORAMA_STITCHING_1_ROW);
    EXPECT_EQ(sides.spots[2] + sides.random[2], 0); // the empty zone
    const SZoneShares few = ComputeZoneShares(4, 0.5, 8, PT_PANORAMA_STITCHING_1_ROW);
    EXPECT_EQ(few.spots[6], 0); // 4 spots: zones 0 to 5 took one each
    EXPECT_EQ(few.spots[0], 1);
    const SZoneShares none = ComputeZoneShares(4, 0, 525, PT_PANORAMA_STITCHING_1_ROW);
    EXPECT_EQ(none.spots[6] + none.random[6], 0); // top zones weigh nothing at a vertical share of 0

    struct Case {
        int32_t type;
        uint32_t project;
        const char* name;
    };
    for (const Case& c : {Case{2, PT_PANORAMA_STITCHING_1_ROW, "Sparse_Right"}, Case{4, PT_MOSAIC_STITCHING, "Sparse_Top"},
                          Case{5, 6, "Sparse_TopLeft"}, Case{7, 6, "Sparse_TopLeftRight"}, Case{8, 6, "Sparse_Bottom"},
                          Case{9, 6, "Sparse_BottomLeft"}, Case{11, 6, "Sparse_BottomLeftRight"},
                          Case{3, PT_MOSAIC_STITCHING, "Sparse_Left"}, Case{3, 6, "Sparse_Panorama_Left"},
                          Case{1, 8, "Sparse_Panorama_Left"}, Case{12, PT_MOSAIC_STITCHING, "Sparse_Left"}})
        EXPECT_STREQ(GetZoneLayout(c.type, c.project).name, c.name) << c.type;
}

TEST_F(SamplePlacementTest, ZonePlacementFillsTheOverlapWithoutDuplicatesAndMovesTheOrigin)
{
    auto view = Textured(320, 240);
    for (const int32_t type : {1, 2, 4, 5, 7, 8, 9, 11}) {
        CPixelCloud cloud;
        CError report;
        ASSERT_TRUE(PlaceSamplesByZoneTemplate(*view, type, 0.5, report, "7", cloud, 525, {160, 120}, 6)) << type;
        EXPECT_GE(cloud.GetCount(), 500u) << type;
        EXPECT_EQ(PositionsOf(cloud).size(), cloud.GetCount()) << type << ": a position twice";
        const CZoneLayout& layout = GetZoneLayout(type, 6);
        for (const CPixelCloudPoint& point : cloud.GetPoints()) {
            const double x = (point.position.x + 160) / 320, y = (point.position.y + 120) / 240;
            bool inZone = false;
            for (const SSampleZone& z : layout.zones)
                inZone |= z.kind && x >= z.x0 - 2.0 / 320 && x <= z.x1 + 2.0 / 320 && y >= z.y0 - 2.0 / 240 &&
                          y <= z.y1 + 2.0 / 240;
            ASSERT_TRUE(inZone) << type << " at " << point.position.x << "," << point.position.y;
        }
    }
}

TEST_F(SamplePlacementTest, TooFewSamplesFailWithTheMessageAndStayUnmoved)
{
    auto view = Textured(320, 240, true); // every pixel void
    CPixelCloud cloud;
    cloud.Add({0, 1000, {5, 5}});
    CError report;
    EXPECT_FALSE(PlaceSamplesByZoneTemplate(*view, 4, 0.5, report, "7", cloud, 525, {160, 120}, 6));
    EXPECT_EQ(report.GetErrorId(), kMessagePositionNotDetermined);
    EXPECT_NE(std::string(report.GetErrorText()).find("image 7 "), std::string::npos) << report.GetErrorText();
    EXPECT_EQ(cloud.GetPoints()[0].position, (CDoublePoint{5, 5}));

    CError overlapReport;
    EXPECT_FALSE(PlaceSamplesInOverlap(*view, 5, 0.67, overlapReport, "7", cloud, 840, {160, 120}));
    EXPECT_EQ(overlapReport.GetErrorId(), kMessagePositionNotDetermined);
}

TEST_F(SamplePlacementTest, BandsOfTheOverlapPlacement)
{
    struct Case {
        int32_t type, width, height;
        CDoubleRect band;
    };
    const Case cases[] = {
        {1, 200, 150, {2, 49, 22, 99}},
        {4, 200, 150, {66, 133, 132, 148.5}},
        {1, 4000, 3000, {40, 1400, 240, 1600}},
        {4, 4000, 3000, {1900, 2770, 2100, 2970}},
        // Facing a row after it (below), the image samples along its bottom edge.
        {8, 200, 150, {66, 1.5, 132, 16}},
        {8, 4000, 3000, {1900, 30, 2100, 230}},
    };
    for (const Case& c : cases) {
        auto view = Textured(c.width, c.height);
        CPixelCloud cloud;
        CDoubleRect band;
        PlaceSamplesInZones(*view, c.type, cloud, 100, band);
        EXPECT_EQ(band.left, c.band.left) << c.type << " " << c.height;
        EXPECT_EQ(band.top, c.band.top) << c.type << " " << c.height;
        EXPECT_EQ(band.right, c.band.right) << c.type << " " << c.height;
        EXPECT_EQ(band.bottom, c.band.bottom) << c.type << " " << c.height;
        EXPECT_GE(cloud.GetCount(), 80u);
    }
    // A row before and the column before (5), or a row after and the column before (9): 0.67 x 300
    // rounded is asked of the band along the top or the bottom edge, the rest of the left band.
    for (const int32_t type : {5, 9}) {
        auto view = Textured(320, 240);
        CPixelCloud cloud;
        CError report;
        ASSERT_TRUE(PlaceSamplesInOverlap(*view, type, 0.67, report, "7", cloud, 300, {0, 0})) << type;
        size_t vertical = 0, left = 0;
        for (const CPixelCloudPoint& point : cloud.GetPoints()) {
            // A spot's five points reach a pixel beyond its band.
            if (point.position.x < 0.2 * 320) {
                ++left;
                continue;
            }
            ++vertical;
            EXPECT_TRUE(type == 5 ? point.position.y >= int32_t(0.89 * 240) - 1 : point.position.y <= int32_t(0.11 * 240))
                << type << ": " << point.position.y;
        }
        EXPECT_GE(vertical, 150u) << type;
        EXPECT_GE(left, 70u) << type;
        EXPECT_EQ(PositionsOf(cloud).size(), cloud.GetCount());
    }
}

TEST(RotateImagePoint, TurnsByQuartersAndLeavesOtherAngles)
{
    struct Case {
        int32_t angle;
        CDoublePoint expected;
    };
    for (const Case& c : {Case{90, {479, 0}}, Case{180, {639, 479}}, Case{270, {0, 639}}, Case{45, {0, 0}}, Case{0, {0, 0}}})
        EXPECT_EQ(RotateImagePoint({0, 0}, 640, 480, c.angle), c.expected) << c.angle;
    EXPECT_EQ(RotateImagePoint({10, 20}, 640, 480, 90), (CDoublePoint{459, 10}));
}

} // namespace
