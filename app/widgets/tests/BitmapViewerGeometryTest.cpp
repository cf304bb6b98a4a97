/*
 * Checks the arithmetic of the bitmap viewer without creating a widget: zoom steps and texts,
 * mapping between display and level rectangles, the list of pending tiles, marker placement and
 * wheel scrolling. The tests run tables of inputs against results worked out by hand. Functions
 * that change an argument, such as the tile list or the wheel remainder, are also checked for what
 * they leave in it.
 */
#include "app/widgets/BitmapViewerGeometry.h"

#include <gtest/gtest.h>

#include <climits>

using namespace BitmapViewerGeometry;

namespace {

// A zoom between two powers goes to the neighbouring one, so 3 gives 4 or 2. A zoom outside the
// limits counts as the limit before the step: 100 counts as 16, so zooming out gives 8, and 1e-6
// counts as 1/1024, so zooming in gives 1/512.
TEST(BitmapViewerGeometry, ZoomStepsArePowersOfTwoWithinTheLimits)
{
    const struct {
        double zoom, in, out;
    } cases[] = {
        {1.0, 2.0, 0.5},       {3.0, 4.0, 2.0},       {16.0, 16.0, 8.0},     {1.0 / 1024, 1.0 / 512, 1.0 / 1024},
        {0.3, 0.5, 0.25},      {100.0, 16.0, 8.0},    {1e-6, 1.0 / 512, 1.0 / 1024},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GetNextZoomIn(c.zoom), c.in) << c.zoom;
        EXPECT_DOUBLE_EQ(GetNextZoomOut(c.zoom), c.out) << c.zoom;
    }
}

// The text is the percentage: 1/1024 is 0.0977 percent and shows three decimals, 0.5 shows two, 5
// shows one, and 100 and above show none.
TEST(BitmapViewerGeometry, ZoomTextHasFewerDecimalsAsThePercentGrows)
{
    const struct {
        double zoom;
        const char* text;
    } cases[] = {{1.0 / 1024, "0.098"}, {0.005, "0.50"}, {0.05, "5.0"}, {1.0, "100"}, {16.0, "1600"}};
    for (const auto& c : cases) EXPECT_EQ(GetZoomText(c.zoom).toStdString(), c.text) << c.zoom;
}

// Level rows count from the bottom and display rows from the top. At two display pixels per level
// pixel, display rows 0 to 10 are five level rows, 50 - 5 = 45 to 50. The odd edges 1 to 3 become
// 0.5 to 1.5 and widen to 0 to 2, which flips to 48 to 50. At three per pixel, level rows 1 to 2
// land on 150 - 6 = 144 to 147.
TEST(BitmapViewerGeometry, DisplayAndLevelRectanglesMapOutwardsWithYFlipped)
{
    const SRect level{0, 0, 100, 50}, display{0, 0, 200, 100}, odd{0, 0, 300, 150};
    const struct {
        const char* what;
        SRect from, a, d, to;
        bool toLevel;
    } cases[] = {
        {"whole display", {0, 0, 200, 100}, level, display, {0, 0, 100, 50}, true},
        {"top-left corner to the last rows", {0, 0, 20, 10}, level, display, {0, 45, 10, 50}, true},
        {"odd edges widen", {1, 1, 3, 3}, level, display, {0, 48, 2, 50}, true},
        {"bottom rows to the display's bottom", {0, 0, 10, 5}, level, display, {0, 90, 20, 100}, false},
        {"thirds round outwards", {1, 1, 2, 2}, level, odd, {3, 144, 6, 147}, false},
    };
    for (const auto& c : cases) {
        const SRect result = c.toLevel ? DisplayToLevel(c.from, c.a, c.d) : LevelToDisplay(c.from, c.a, c.d);
        EXPECT_EQ(result, c.to) << c.what << ": " << result.left << "," << result.top << "," << result.right << ","
                                << result.bottom;
    }
}

// A record holds flags, tile index and area, and the list is ordered by index, not by flags. The
// result tells whether a tile was added, not whether an area grew.
TEST(BitmapViewerGeometry, MergingPendingTilesKeepsOneRecordPerTileInIndexOrder)
{
    std::vector<SPendingTile> pending{{11, 2, {0, 0, 4, 4}}, {11, 7, {16, 0, 20, 4}}};
    // A tile listed already: its flags stay and the areas join; nothing new.
    EXPECT_FALSE(MergePendingTiles(pending, {{9, 7, {18, 2, 24, 8}}}));
    // The areas 16,0 to 20,4 and 18,2 to 24,8 join to 16,0 to 24,8, and the old flags 11 win over
    // the new 9.
    EXPECT_EQ(pending, (std::vector<SPendingTile>{{11, 2, {0, 0, 4, 4}}, {11, 7, {16, 0, 24, 8}}}));
    // New tiles, unsorted and one of them twice, go to their places.
    EXPECT_TRUE(MergePendingTiles(pending, {{3, 9, {0, 0, 1, 1}}, {3, 0, {0, 0, 2, 2}}, {3, 9, {5, 5, 6, 6}}}));
    EXPECT_EQ(pending, (std::vector<SPendingTile>{{3, 0, {0, 0, 2, 2}},
                                                  {11, 2, {0, 0, 4, 4}},
                                                  {11, 7, {16, 0, 24, 8}},
                                                  {3, 9, {0, 0, 6, 6}}}));
    std::vector<SPendingTile> empty;
    EXPECT_FALSE(MergePendingTiles(empty, {}));
}

TEST(BitmapViewerGeometry, MarkerIconsSitOnTheirHotSpotAndSmallMovesKeepThePosition)
{
    // The expected corners put the hot spot 23 across and 25 down in the icon: 100 - 23 = 77 and
    // 50 - 25 = 25. The icon keeps its 32 pixels at any of these zooms; only the position scales,
    // and it is rounded, so 20.6 becomes 21 and the left edge -2.
    EXPECT_EQ(GetMarkerRect({100, 50}, 1.0), QRect(77, 25, 32, 32));
    EXPECT_EQ(GetMarkerRect({100, 50}, 0.5), QRect(27, 0, 32, 32));
    EXPECT_EQ(GetMarkerRect({10.3, 10.6}, 2.0), QRect(-2, -4, 32, 32));

    // The display point divided by the zoom is the new position, judged for each axis alone. A
    // difference below about one display pixel keeps the old value, so a fraction is not lost when
    // the marker is hardly moved. At 2x, 21 / 2 = 10.5 is only 0.3 from 10.2 and changes nothing,
    // while 22 / 2 = 11 replaces 10.
    const struct {
        Vantor::CDoublePoint old;
        QPoint display;
        double zoom;
        Vantor::CDoublePoint expected;
    } cases[] = {
        {{10.3, 20.0}, {10, 20}, 1.0, {10.3, 20.0}},  // within 1 - 1/32
        {{10.3, 20.0}, {12, 20}, 1.0, {12.0, 20.0}},  // x moved, y kept
        {{10.2, 20.0}, {21, 40}, 2.0, {10.2, 20.0}},  // 0.3 at 2x is within 1/2 - 1/32
        {{10.0, 20.0}, {22, 43}, 2.0, {11.0, 21.5}},
        {{10.0, 20.0}, {10, 20}, 0.5, {20.0, 40.0}},
    };
    for (const auto& c : cases) {
        const Vantor::CDoublePoint moved = MoveMarker(c.old, c.display, c.zoom);
        EXPECT_DOUBLE_EQ(moved.x, c.expected.x);
        EXPECT_DOUBLE_EQ(moved.y, c.expected.y);
    }
}

// A notch is 120, and a positive delta scrolls up, giving a negative distance. Three lines of 10
// towards the user make 30 and are cut to the page of 25, but the same notch away gives the full
// -30. Two notches away in page mode still move one page.
TEST(BitmapViewerGeometry, WheelDistancesScrollLinesAPageAtMostDownAndAddUpFractions)
{
    const int line = 10, page = 25;
    const struct {
        const char* what;
        int delta, lines, expected;
    } cases[] = {
        {"a notch towards the user, three lines but a page at most", -120, 3, 25},
        {"a notch away, three lines without the page limit", 120, 3, -30},
        {"one line a notch away is a page up", 120, 1, -25},
        {"one line a notch towards the user", -120, 1, 10},
        {"a page a notch", -120, -1, 25},
        {"a page a notch away", 240, -1, -25},
        {"a fraction of a notch", -30, 3, 0},
    };
    for (const auto& c : cases) {
        // Starts at zero for each case so that no fraction carries over from the one before.
        int remainder = 0;
        EXPECT_EQ(GetWheelDistance(c.delta, c.lines, line, page, remainder), c.expected) << c.what;
    }
    // A touchpad's small steps add up to whole lines and never count as a page.
    int remainder = 0;
    int total = 0;
    // Eight steps of 15 make one notch of 120, so the sum is one line up, -10, and not the page of
    // -25 that a single full notch gives.
    for (int i = 0; i < 8; ++i) total += GetWheelDistance(15, 1, line, page, remainder);
    EXPECT_EQ(total, -10);
    remainder = 0;
    // 40 times 3 lines is 120, exactly one line, so nothing remains.
    EXPECT_EQ(GetWheelDistance(-40, 3, line, page, remainder), 10);
    EXPECT_EQ(remainder, 0);
}

} // namespace
