/*
 * Checks the arithmetic behind the arrangement of image windows: how many may be open, in which
 * order they are activated, which rectangles they get, and how groups of images step through a
 * grid. Activation order and tile cells are checked together, because the cells are handed out by
 * stacking order and only the pair decides where a window lands. The group tests build a grid
 * first and then step or clamp a start position inside it. The functions get all they need as
 * arguments, so no window is opened here.
 */
#include "app/desktop/ImageWindowLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

TEST(ImageWindowLayout, TheWindowLimitFollowsTheReservedTileSlots)
{
    const struct {
        uint32_t reserved;
        // The expected values fit one window for each full 12 slots and at least four: 59 / 12
        // gives 4, 60 / 12 gives 5, 256 / 12 gives 21.
        int windows;
    } cases[] = {{0, 4}, {48, 4}, {59, 4}, {60, 5}, {240, 20}, {256, 21}};
    for (const auto& c : cases) EXPECT_EQ(MaximumImageWindowCount(c.reserved), c.windows) << c.reserved;
}

// Activating a sorted list in the arrangement order and tiling by stacking order (the last
// activated on top) puts the list in reading order, the windows beyond the full rows at the foot of
// the last columns.
TEST(ImageWindowLayout, VerticalArrangementLeavesSortedWindowsInReadingOrder)
{
    const QRect area(0, 0, 1200, 900);
    for (int n = 1; n <= 21; ++n) {
        const std::span<const int> order = ArrangementOrder(n);
        ASSERT_EQ(int(order.size()), n);
        // A sorted copy must equal 0 to n - 1, which rules out both gaps and repeats in the order.
        std::vector<int> sorted(order.begin(), order.end());
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(static_cast<size_t>(n));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(sorted, all) << n << ": every window is activated once";

        const std::vector<int> stacking(order.rbegin(), order.rend()); // topmost first
        const std::vector<QRect> cells = TileCells(n, false, area);
        ASSERT_EQ(int(cells.size()), n);
        // The largest number of rows whose square is at most n. For n = 11 that is 3 rows and 3
        // columns, with 2 windows left over. The rest is smaller than rows, and so than columns,
        // so it fits below the last columns.
        int rows = 1;
        while ((rows + 1) * (rows + 1) <= n) ++rows;
        const int columns = n / rows;
        const int extra = n - rows * columns;
        const int width = area.width() / columns;
        for (int z = 0; z < n; ++z) {
            // Cell z belongs to the window at depth z, so the window number comes from the
            // reversed activation order.
            const int k = stacking[size_t(z)];
            const bool overflow = k >= rows * columns;
            // With 11 windows, window 9 is the first left over and goes to column 3 - 2 + 0 = 1,
            // in row 3 below the full rows.
            const int column = overflow ? columns - extra + (k - rows * columns) : k % columns;
            const int row = overflow ? rows : k / columns;
            // A column with a left-over window has one more to share its height: with 11 windows
            // in 900 pixels, column 0 has three of 300 and the other two columns four of 225.
            const int inColumn = rows + (column >= columns - extra ? 1 : 0);
            EXPECT_EQ(cells[size_t(z)], QRect(column * width, row * (area.height() / inColumn), width,
                                              area.height() / inColumn))
                << n << " windows, window " << k;
        }
    }
    EXPECT_TRUE(ArrangementOrder(0).empty());
    // One past the largest count that has an order; like zero, it gives an empty list and no
    // partial one.
    EXPECT_TRUE(ArrangementOrder(22).empty());
}

TEST(ImageWindowLayout, HorizontalTilingStacksWindowsColumnByColumn)
{
    // The area does not start at the origin, so cells that forgot its offset would fail.
    const QRect area(10, 20, 600, 600);
    const struct {
        int count;
        std::vector<QRect> cells;
    } cases[] = {
        {1, {{10, 20, 600, 600}}},
        {2, {{10, 20, 600, 300}, {10, 320, 600, 300}}},
        {3, {{10, 20, 600, 200}, {10, 220, 600, 200}, {10, 420, 600, 200}}},
        {4, {{10, 20, 300, 300}, {10, 320, 300, 300}, {310, 20, 300, 300}, {310, 320, 300, 300}}},
        {6,
         {{10, 20, 300, 200}, {10, 220, 300, 200}, {10, 420, 300, 200}, {310, 20, 300, 200}, {310, 220, 300, 200},
          {310, 420, 300, 200}}},
    };
    for (const auto& c : cases) EXPECT_EQ(TileCells(c.count, true, area), c.cells) << c.count;
    EXPECT_TRUE(TileCells(0, true, area).empty());
}

TEST(ImageWindowLayout, GroupsAreTwoByTwoWhereTheGridAllows)
{
    // A group spans two images in each direction that has more than one. Going around adds one
    // navigation step: a column in general, a row when the images form one column. So 3 by 4
    // becomes 3 by 5, and 5 by 1 becomes 6 by 1.
    const struct {
        const char* name;
        uint32_t rows, columns;
        int32_t subtype;
        bool wrapping;
        SImageGroupGrid grid;
    } cases[] = {
        {"single row", 1, 5, 0, false, {1, 5, 1, 2}},
        {"single row around", 1, 5, 0, true, {1, 6, 1, 2}},
        {"one column", 5, 1, 1, false, {5, 1, 2, 1}},
        {"one column around", 5, 1, 1, true, {6, 1, 2, 1}},
        {"several rows", 3, 4, 2, false, {3, 4, 2, 2}},
        {"several rows around", 3, 4, 2, true, {3, 5, 2, 2}},
        {"one image", 1, 1, 0, false, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const SImageGroupGrid grid = MakeImageGroupGrid(c.rows, c.columns, c.subtype, c.wrapping);
        EXPECT_EQ(grid.navigationRows, c.grid.navigationRows) << c.name;
        EXPECT_EQ(grid.navigationColumns, c.grid.navigationColumns) << c.name;
        EXPECT_EQ(grid.groupRows, c.grid.groupRows) << c.name;
        EXPECT_EQ(grid.groupColumns, c.grid.groupColumns) << c.name;
    }
}

TEST(ImageWindowLayout, GroupStepsWrapAroundTheGrid)
{
    const SImageGroupGrid row = MakeImageGroupGrid(1, 5, 0, false);
    const SImageGroupGrid column = MakeImageGroupGrid(5, 1, 1, false);
    const SImageGroupGrid grid = MakeImageGroupGrid(3, 3, 2, false);
    // A start must leave room for the whole group, so 5 columns with groups of 2 have starts 0 to
    // 3, and start 3 steps on to 0. In the 3 by 3 grid the starts are 0 and 1 each way; from (0,
    // 1) the next is (1, 0).
    const struct {
        const char* name;
        const SImageGroupGrid& grid;
        bool next;
        uint32_t row, column, toRow, toColumn;
    } cases[] = {
        {"row: on", row, true, 0, 0, 0, 1},
        {"row: last to first", row, true, 0, 3, 0, 0},
        {"row: first back to last", row, false, 0, 0, 0, 3},
        {"column: on", column, true, 0, 0, 1, 0},
        {"column: last to first", column, true, 3, 0, 0, 0},
        {"column: first back to last", column, false, 0, 0, 3, 0},
        {"grid: to the next row", grid, true, 0, 1, 1, 0},
        {"grid: last to first", grid, true, 1, 1, 0, 0},
        {"grid: back a row", grid, false, 1, 0, 0, 1},
        {"grid: first back to last", grid, false, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        // Copies, because the step functions change their arguments in place.
        uint32_t r = c.row, col = c.column;
        if (c.next) StepToNextGroup(r, col, c.grid);
        else StepToPreviousGroup(r, col, c.grid);
        EXPECT_EQ(r, c.toRow) << c.name;
        EXPECT_EQ(col, c.toColumn) << c.name;
    }

    // Both are far outside; the last start that still fits a group of 2 into 3 is 3 - 2 = 1.
    uint32_t r = 7, col = 9;
    ClampGroupStart(r, col, grid);
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(col, 1u);
}
