/*
 * Drives CSeamSearch with hand-filled cost grids instead of images, so that paths and bands can be
 * worked out by hand. SetUp turns two rectangles into an overlap and a grid of cells;
 * FindValidRange then marks the steps that have data, FindPath picks one cell per step, and
 * GrowBand widens that path into lower and upper limits in image pixels, which GetBandAt reads for
 * a single pixel. Each stage uses what the earlier ones left in the search object, so the tests
 * call them in this order.
 */
#include "engine/render/seams/SeamSearch.h"

#include "engine/foundation/Error.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace {

// Fills the whole array, including cells beyond the rows and columns a search uses.
SeamGrid Filled(double value)
{
    SeamGrid g;
    for (auto& row : g) row.fill(value);
    return g;
}

// A search over a left neighbour whose overlap is the image's width and gives the grid size asked
// for: overlap width = columns cells of sqrt(65), height = rows cells of 2 sqrt(65).
CSeamSearch VerticalSearch(int32_t rows, int32_t columns)
{
    // A nominal cell is sqrt(65), about 8.06 pixels, across the seam and twice that along it, so
    // whole multiples make the grid come out at exactly the requested size. The helper returns a
    // value, which rules out ASSERT macros here.
    const double side = std::sqrt(65.0);
    const double width = columns * side;
    const double height = rows * 2 * side;
    CSeamSearch search;
    EXPECT_EQ(search.SetUp({0, 0, width, height}, {-50, 0, width, height}, 1, int32_t(width), int32_t(height),
                           nullptr, "", "", true),
              CSeamSearch::ESetUp::Ready);
    EXPECT_EQ(search.GetRows(), rows);
    EXPECT_EQ(search.GetColumns(), columns);
    return search;
}

} // namespace

TEST(SeamSearchTest, GridKeepsTheNominalCellShapeWithinEightyCells)
{
    // For 200 x 1000, 200 / 8.06 gives 25 columns and 1000 / 16.12 gives 62 rows. For 2000 x 400
    // the columns stop at 80, making cells 25 pixels wide; their height grows to 50 to keep the
    // shape, which leaves 8 rows instead of 25. Direction 8 lays the long side of the cell along
    // x.
    struct Case {
        double width, height;
        int32_t direction, rows, columns;
    } cases[] = {
        {200, 1000, 1, 62, 25},
        {2000, 4000, 1, 80, 80},
        {2000, 400, 1, 8, 80},
        {1000, 200, 8, 25, 62},
    };
    for (const Case& c : cases) {
        CSeamSearch search;
        ASSERT_EQ(search.SetUp({100, 50, 100 + c.width, 50 + c.height}, {0, 0, 5000, 5000}, c.direction, int32_t(c.width),
                               int32_t(c.height), nullptr, "", "", false),
                  CSeamSearch::ESetUp::Ready);
        EXPECT_EQ(search.GetRows(), c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(search.GetColumns(), c.columns) << c.width << "x" << c.height;
        EXPECT_NEAR(search.GetCellWidth(), c.width / c.columns, 1e-9);
        // Full containment: the overlap is the whole image, in its own pixels.
        EXPECT_EQ(search.GetOverlap(), (CDoubleRect{0, 0, c.width, c.height}));
        EXPECT_DOUBLE_EQ(search.GetRatio(), 1.0);
    }
    CSeamSearch search;
    search.SetUp({0, 0, 400, 1000}, {200, 0, 900, 1000}, 1, 400, 1000, nullptr, "", "", false);
    // The overlap is 200 x 1000 pixels in 25 x 62 cells: 200000 / 1550 = 129.03, about one sample
    // per pixel.
    EXPECT_EQ(search.GetSamplesPerCell(), 129);
    EXPECT_NEAR(search.GetCellHeight(), 1000.0 / 62, 1e-9);
    EXPECT_EQ(search.GetOverlap(), (CDoubleRect{200, 0, 400, 1000}));
}

TEST(SeamSearchTest, DisjointOrEmptyRectanglesHaveNoSeam)
{
    CError error;
    CSeamSearch search;
    // Rectangles that merely touch at x = 100 share no area. This result raises no error even when
    // messages are allowed, unlike an overlap that is too small.
    EXPECT_EQ(search.SetUp({0, 0, 100, 100}, {100, 0, 200, 100}, 1, 100, 100, &error, "a", "b", false),
              CSeamSearch::ESetUp::NoOverlap);
    EXPECT_EQ(search.SetUp({0, 0, 100, 100}, {50, 50, 50, 80}, 1, 100, 100, &error, "a", "b", false),
              CSeamSearch::ESetUp::NoOverlap);
    EXPECT_FALSE(error.HasErrors());
}

TEST(SeamSearchTest, SliverOverlapReportsAndSetsTheDefaultBand)
{
    // The direction tells on which side the neighbour lies: 1 left, 2 right, 4 at high y, 8 at low
    // y. The fallback band is 12 pixels wide against that edge, for example 299 - 12 = 287 on the
    // right of a 300 pixel image.
    struct Case {
        int32_t direction;
        CDoubleRect neighbour;
        double lower, upper;
    } cases[] = {
        {1, {-100, 0, 10, 1000}, 0, 12},
        {2, {290, 0, 500, 1000}, 287, 299},
        {4, {0, 995, 300, 1200}, 987, 999},
        {8, {0, -100, 300, 5}, 0, 12},
    };
    for (const Case& c : cases) {
        CError error;
        CSeamSearch search;
        EXPECT_EQ(search.SetUp({0, 0, 300, 1000}, c.neighbour, c.direction, 300, 1000, &error, "a.jpg", "b.jpg", false),
                  CSeamSearch::ESetUp::TooSmall);
        EXPECT_EQ(error.GetErrorId(), 10226);
        EXPECT_EQ(search.GetRows(), 80);
        EXPECT_EQ(search.GetColumns(), 80);
        EXPECT_EQ(search.GetLowerLimits()[0], c.lower);
        EXPECT_EQ(search.GetUpperLimits()[79], c.upper);
    }
    CError error;
    CSeamSearch search;
    EXPECT_EQ(search.SetUp({0, 0, 300, 1000}, {-100, 0, 10, 1000}, 1, 300, 1000, &error, "a", "b", true),
              CSeamSearch::ESetUp::TooSmall);
    EXPECT_FALSE(error.HasErrors());
}

TEST(SeamSearchTest, PathFollowsTheZeroCostCorridor)
{
    for (int32_t direction : {1, 4}) {
        CSeamSearch search;
        const double side = std::sqrt(65.0);
        // Swapping the sides gives both directions 30 steps along the seam and 20 cells across. At
        // takes the step first and the cell across second, so the same corridor can be written for
        // either orientation.
        const CDoubleRect image = direction == 1 ? CDoubleRect{0, 0, 20 * side, 60 * side} : CDoubleRect{0, 0, 60 * side, 20 * side};
        ASSERT_EQ(search.SetUp(image, {-1, -1, 1e4, 1e4}, direction, 400, 400, nullptr, "", "", true),
                  CSeamSearch::ESetUp::Ready);
        ASSERT_EQ(search.GetSteps(), 30);
        ASSERT_EQ(search.GetAcross(), 20);
        SeamGrid d = Filled(20000);
        for (int32_t s = 0; s < 30; ++s) search.At(d, s, 7) = 0;
        search.FindValidRange(d);
        SeamPath path;
        search.FindPath(d, path);
        for (int32_t s = 0; s < 30; ++s) EXPECT_EQ(path[s], 7) << "direction " << direction << " step " << s;
    }
}

TEST(SeamSearchTest, UniformCheapCellsGiveAZigZagAndEmptyCellsAStraightPath)
{
    CSeamSearch search = VerticalSearch(30, 20);
    SeamGrid d = Filled(1000);
    search.FindValidRange(d);
    SeamPath path;
    search.FindPath(d, path);
    for (int32_t s = 1; s < 30; ++s) {
        EXPECT_EQ(std::abs(path[s] - path[s - 1]), 1) << s;
        EXPECT_GE(path[s], 0);
        EXPECT_LT(path[s], 20);
    }

    // With no data anywhere the valid range falls back to all steps instead of becoming empty.
    d = Filled(kSeamNoData);
    search.FindValidRange(d);
    EXPECT_EQ(search.GetFirstValidStep(), 0);
    EXPECT_EQ(search.GetLastValidStep(), 29);
    search.FindPath(d, path);
    for (int32_t s = 1; s < 30; ++s) EXPECT_EQ(path[s], path[0]);
}

TEST(SeamSearchTest, LongSeamsSearchOnlyInsideTheValidSteps)
{
    CSeamSearch search = VerticalSearch(60, 10);
    SeamGrid d = Filled(20000);
    for (int32_t s = 0; s < 60; ++s) {
        // The corridor moves from column 2 to column 8 halfway.
        search.At(d, s, s < 30 ? 2 : 8) = 0;
        // Runs after the corridor cell is written and overwrites it, so the first and last five
        // steps hold no data at all.
        if (s < 5 || s >= 55)
            for (int32_t a = 0; a < 10; ++a) search.At(d, s, a) = kSeamNoData;
    }
    search.FindValidRange(d);
    EXPECT_EQ(search.GetFirstValidStep(), 5);
    EXPECT_EQ(search.GetLastValidStep(), 54);
    SeamPath path;
    search.FindPath(d, path);
    // Steps outside the valid range take over the column of the nearest valid step: 0 to 4 follow
    // step 5, and 55 to 59 follow step 54.
    for (int32_t s = 0; s <= 6; ++s) EXPECT_EQ(path[s], 2) << s;
    for (int32_t s = 53; s < 60; ++s) EXPECT_EQ(path[s], 8) << s;
}

TEST(SeamSearchTest, SmoothingBandLimitsNeverWidensTheBand)
{
    // An end value is weighted 3 to 1 with its neighbour: (3 * 10 + 40) / 4 = 17.5. The middle
    // averages to (10 + 2 * 40 + 10) / 4 = 25, which a lower limit rejects because it may only
    // rise, while an upper limit accepts it because it may only fall. Two values are too few and
    // stay as they are.
    double lower[] = {10, 40, 10};
    SmoothBandLimits(lower, true);
    EXPECT_DOUBLE_EQ(lower[0], 17.5);
    EXPECT_DOUBLE_EQ(lower[1], 40);
    EXPECT_DOUBLE_EQ(lower[2], 17.5);
    double upper[] = {10, 40, 10};
    SmoothBandLimits(upper, false);
    EXPECT_DOUBLE_EQ(upper[1], 25);
    double two[] = {1, 9};
    SmoothBandLimits(two, true);
    EXPECT_DOUBLE_EQ(two[0], 1);
}

TEST(SeamSearchTest, CellWidthFollowsTheBlendingFactor)
{
    CSeamSearch search = VerticalSearch(60, 20); // ratio 1, so the scale factor is 2
    EXPECT_DOUBLE_EQ(search.GetCellWidth(0.4, 0, 0, 0, 60, 20), 8);
    // Factor 0.4 leaves the base width of 4 alone, while 1.0 adds 45 and 0.01 takes away 44. The
    // result can be negative, so code using it must not assume a width of at least 0.
    EXPECT_DOUBLE_EQ(search.GetCellWidth(1.0, 0, 0, 0, 60, 20), (4 + 45) * 2);
    EXPECT_DOUBLE_EQ(search.GetCellWidth(0.01, 0, 0, 0, 60, 20), (4 - 44) * 2);
    // Deviation class 3, mean-difference class 2: base width 4.
    EXPECT_DOUBLE_EQ(search.GetCellWidth(0.4, 3, 2500, 1500, 60, 20), (4 + 3) * 2);
    EXPECT_DOUBLE_EQ(search.GetCellWidth(0.4, 0, 1e6, 1e6, 60, 20), 0);
    EXPECT_EQ(search.GetCellWidth(1.0, 9, kSeamNoData, 0, 60, 20), 0);
}

TEST(SeamSearchTest, MeanDifferenceJumpMarksTheFarSideNarrow)
{
    CSeamSearch search = VerticalSearch(30, 10);
    SeamGrid d = Filled(0);
    SeamGrid m = Filled(0);
    for (int32_t s = 0; s < 30; ++s) search.At(m, s, 7) = 9000;
    SeamPath path;
    path.fill(4);
    SeamGrid w{};
    search.ComputeWidthGrid({}, w, 0.4, d, m, path);
    const double wide = 4 * 2 * 30 / 60.0;
    const double narrow = (4 - 35) * 2 * 30 / 60.0;
    // Seen from the path in column 4, the jump to 9000 comes at column 7. Columns 8 and 9 have a
    // mean difference of 0 themselves but lie behind the jump, so they become narrow too: (4 - 35)
    // * 2 * 30 / 60 = -31 against 4 on the near side.
    for (int32_t a = 0; a < 10; ++a) EXPECT_DOUBLE_EQ(search.At(w, 3, a), a >= 7 ? narrow : wide) << a;
}

TEST(SeamSearchTest, MeanDifferenceIsSmoothedOnThePathOnly)
{
    CSeamSearch search = VerticalSearch(3, 4);
    SeamGrid m = Filled(300);
    search.At(m, 0, 1) = 0;
    search.At(m, 1, 1) = 900;
    search.At(m, 2, 1) = kSeamNoData;
    SeamPath path{};
    path.fill(1);
    search.SmoothMeanDifferenceAlongPath(m, path);
    // The missing previous value counts as the cell's own: (0 + 0 + 900) / 3 = 300. The next step
    // must average the original 0 and not this 300, otherwise it would give 700 instead of 600.
    EXPECT_DOUBLE_EQ(search.At(m, 0, 1), 300);
    EXPECT_DOUBLE_EQ(search.At(m, 1, 1), 600); // the missing next value counts as the cell's own
    EXPECT_EQ(search.At(m, 2, 1), kSeamNoData);
    EXPECT_DOUBLE_EQ(search.At(m, 1, 2), 300);
}

TEST(SeamSearchTest, BandGrowsUntilACellWithoutDataOrItsWidth)
{
    CSeamSearch search = VerticalSearch(20, 12);
    const double cell = search.GetCellWidth();
    SeamGrid d = Filled(0);
    search.FindValidRange(d);
    SeamPath path;
    path.fill(6);
    // Room for four cells: one below (ties try the lower side first), then the wider upper side;
    // the lower limit then stays at the 6-pixel minimum around the path cell's centre.
    SeamGrid w = Filled(3.5);
    for (int32_t s = 0; s < 20; ++s)
        for (int32_t a = 0; a < 6; ++a) search.At(w, s, a) = 1.5;
    search.GrowBand(w, path);
    for (int32_t s = 0; s < 20; ++s) {
        EXPECT_NEAR(search.GetLowerLimits()[s], 6.5 * cell - 6, 1e-9) << s;
        EXPECT_NEAR(search.GetUpperLimits()[s], (6 + 0.5 + 2.5) * cell - 1, 1e-9) << s;
    }

    // A cell without data stops the growth at once, even with room on the other side.
    w = Filled(3.5);
    // Only the path's own cell loses its width, yet the band falls back to the minimum of 6 pixels
    // on each side of the centre.
    for (int32_t s = 0; s < 20; ++s) search.At(w, s, 6) = 0;
    search.GrowBand(w, path);
    const double centre = 6.5 * cell;
    EXPECT_NEAR(search.GetLowerLimits()[10], centre - 6, 1e-9);
    EXPECT_NEAR(search.GetUpperLimits()[10], centre + 6, 1e-9);
}

TEST(SeamSearchTest, NeighbouringBandsDifferByAtMostFiveCells)
{
    CSeamSearch search = VerticalSearch(20, 40);
    const double cell = search.GetCellWidth();
    search.FindValidRange(Filled(0));
    SeamPath path;
    path.fill(20);
    SeamGrid w = Filled(0);
    // Only step 10 asks for a wide band; the others have width 0 and would stay at the minimum
    // without the limit on neighbouring steps.
    for (int32_t a = 0; a < 40; ++a) search.At(w, 10, a) = 30;
    search.GrowBand(w, path);
    for (int32_t s = 1; s < 20; ++s) {
        EXPECT_LE(search.GetUpperLimits()[s] - search.GetUpperLimits()[s - 1], 5 * cell + 1e-9) << s;
        EXPECT_LE(search.GetLowerLimits()[s - 1] - search.GetLowerLimits()[s], 5 * cell + 1e-9) << s;
    }
    for (int32_t s = 0; s < 20; ++s) {
        EXPECT_GE(search.GetLowerLimits()[s], 0);
        EXPECT_LE(search.GetUpperLimits()[s], search.GetImageAcross() - 1);
    }
    EXPECT_GE(search.GetUpperLimits()[10] - search.GetLowerLimits()[10], 5 * cell - 1e-9);
}

TEST(SeamSearchTest, BandAtAPixelBlendsBetweenStepCentres)
{
    CSeamSearch search = VerticalSearch(20, 12);
    search.FindValidRange(Filled(0));
    SeamPath path;
    for (int32_t s = 0; s < 20; ++s) path[s] = s < 10 ? 3 : 8;
    search.GrowBand(Filled(0), path);
    const double e = search.GetCellHeight();
    const auto& lower = search.GetLowerLimits();
    const auto& upper = search.GetUpperLimits();
    int32_t lo = 0;
    int32_t up = 0;
    const int32_t centre5 = int32_t(5.5 * e);
    search.GetBandAt(centre5, lo, up);
    EXPECT_NEAR(lo, lower[5], 1.0);
    EXPECT_NEAR(up, upper[5], 1.0);
    // Pixel 10 * e is the border between steps 9 and 10, halfway between their centres at 9.5 * e
    // and 10.5 * e, so both count equally. Truncating the position shifts the blend a little,
    // hence the wider tolerance.
    search.GetBandAt(int32_t(10 * e), lo, up);
    EXPECT_NEAR(lo, (lower[9] + lower[10]) / 2, 2.0);
    // Positions before the first or after the last step centre take that step's limit, rounded to
    // the nearest pixel, without extrapolating.
    search.GetBandAt(-100, lo, up);
    EXPECT_EQ(lo, int32_t(lower[0] + 0.5));
    search.GetBandAt(100000, lo, up);
    EXPECT_EQ(up, int32_t(upper[19] + 0.5));
}

TEST(SeamSearchTest, FFTSizeIsAPowerOfTwoNearTheCell)
{
    // The nearest power is chosen by plain distance: between 8 and 16 the border is 12, so 11.9
    // gives 8 and 12.5 gives 16. A tie goes up, as 3 gives 4. The size can be smaller than the
    // cell, as 600 gives 512.
    struct Case {
        double extent;
        int32_t size;
    } cases[] = {{3, 4}, {1.5, 2}, {8.06, 8}, {16.12, 16}, {12.5, 16}, {11.9, 8}, {600, 512}, {900, 1024}};
    for (const Case& c : cases) EXPECT_EQ(CSeamSearch::GetFFTSize(c.extent), c.size) << c.extent;
}
