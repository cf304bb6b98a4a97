/*
 * Plain arithmetic on counts, rectangles and grid indices that touches no window and keeps no
 * state between calls. For a tiling, the activation order comes from a fixed table and the cells
 * from a square-root split of the count. For group navigation, a grid is built first and then
 * passed with the caller's row and column to the step and clamp functions, which change both in
 * place. The step functions subtract unsigned sizes, so the grid must be at least as large as its
 * group in both directions.
 */
#include "app/desktop/ImageWindowLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Both the number of rows and the length of each row, so shorter orders are padded with zeros.
// Only the first n entries of row n - 1 carry meaning.
constexpr int kArrangementCounts = 21;

// Row n - 1 holds the order for n windows.
constexpr std::array<std::array<int, kArrangementCounts>, kArrangementCounts> kArrangement{{
    {0},
    {1, 0},
    {2, 1, 0},
    {3, 1, 2, 0},
    {4, 3, 1, 2, 0},
    {5, 2, 4, 1, 3, 0},
    {6, 5, 2, 4, 1, 3, 0},
    {7, 3, 6, 2, 5, 1, 4, 0},
    {8, 5, 2, 7, 4, 1, 6, 3, 0},
    {9, 8, 5, 2, 7, 4, 1, 6, 3, 0},
    {10, 8, 5, 2, 9, 7, 4, 1, 6, 3, 0},
    {11, 7, 3, 10, 6, 2, 9, 5, 1, 8, 4, 0},
    {12, 11, 7, 3, 10, 6, 2, 9, 5, 1, 8, 4, 0},
    {13, 11, 7, 3, 12, 10, 6, 2, 9, 5, 1, 8, 4, 0},
    {14, 9, 4, 13, 8, 3, 12, 7, 2, 11, 6, 1, 10, 5, 0},
    {15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0},
    {16, 15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0},
    {17, 15, 11, 7, 3, 16, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0},
    {18, 15, 11, 7, 3, 17, 14, 10, 6, 2, 16, 13, 9, 5, 1, 12, 8, 4, 0},
    {19, 14, 9, 4, 18, 13, 8, 3, 17, 12, 7, 2, 16, 11, 6, 1, 15, 10, 5, 0},
    {20, 19, 14, 9, 4, 18, 13, 8, 3, 17, 12, 7, 2, 16, 11, 6, 1, 15, 10, 5, 0},
}};

} // namespace

int MaximumImageWindowCount(uint32_t reservedTileSlots)
{
    // The division drops the remainder: 100 slots allow 8 windows, and up to 59 slots the lower
    // bound of 4 decides.
    return int(std::max<uint32_t>(4, reservedTileSlots / 12));
}

std::span<const int> ArrangementOrder(int count)
{
    if (count < 1 || count > kArrangementCounts) return {};
    // Cutting the span to count keeps the zero padding out. It points into the static table, so it
    // stays valid after the call.
    return std::span<const int>(kArrangement[size_t(count - 1)].data(), size_t(count));
}

std::vector<QRect> TileCells(int count, bool horizontal, const QRect& area)
{
    std::vector<QRect> cells;
    if (count < 1) return cells;
    int rows = std::max(1, int(std::sqrt(double(count))));
    while ((rows + 1) * (rows + 1) <= count) ++rows; // floor(sqrt) without rounding doubts
    while (rows * rows > count) --rows;
    int columns = count / rows;
    const int extra = count - rows * columns; // the last columns hold one more each
    // extra is a remainder of the division by the old row count, so it stays below the new column
    // count and the cells still add up: 7 windows give columns of 2, 2 and 3, or 3 and 4 when
    // horizontal.
    if (horizontal) std::swap(rows, columns);
    // Whole pixels only: a remainder of the division stays uncovered at the right edge, and
    // likewise at the foot of a column.
    const int width = area.width() / columns;
    cells.reserve(size_t(count));
    for (int column = 0; column < columns; ++column) {
        const int inColumn = rows + (column >= columns - extra ? 1 : 0);
        const int height = area.height() / inColumn;
        for (int row = 0; row < inColumn; ++row)
            cells.emplace_back(area.left() + column * width, area.top() + row * height, width, height);
    }
    return cells;
}

SImageGroupGrid MakeImageGroupGrid(uint32_t rows, uint32_t columns, int32_t panoramaSubtype, bool wrapping360)
{
    SImageGroupGrid grid;
    // The added line lets a group start on the last real row or column and reach across the seam.
    // With subtype 0, 3 rows by 8 wrapping columns give a 3 by 9 grid and groups of 1 by 2.
    grid.navigationRows = rows + (panoramaSubtype == 1 && wrapping360 ? 1 : 0);
    grid.navigationColumns = columns + (panoramaSubtype != 1 && wrapping360 ? 1 : 0);
    grid.groupRows = panoramaSubtype != 0 && rows > 1 ? 2 : 1;
    grid.groupColumns = panoramaSubtype != 1 && columns > 1 ? 2 : 1;
    return grid;
}

// The limits are unsigned on purpose: a step below 0 wraps and so counts as beyond the last group.
void StepToNextGroup(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid)
{
    // The last valid start, not the last cell: 9 navigation columns with groups of 2 end at column
    // 7.
    const uint32_t lastColumn = grid.navigationColumns - grid.groupColumns;
    const uint32_t lastRow = grid.navigationRows - grid.groupRows;
    if (++column > lastColumn) {
        column = 0;
        ++row;
    }
    if (row > lastRow) row = 0;
}

void StepToPreviousGroup(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid)
{
    const uint32_t lastColumn = grid.navigationColumns - grid.groupColumns;
    const uint32_t lastRow = grid.navigationRows - grid.groupRows;
    // In a 3 by 9 grid with groups of 1 by 2, a step back from row 0, column 0 ends at row 2,
    // column 7.
    if (--column > lastColumn) {
        column = lastColumn;
        --row;
    }
    if (row > lastRow) row = lastRow;
}

void ClampGroupStart(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid)
{
    // With fewer than two rows the unsigned subtraction would wrap to a huge limit, so the row is
    // left untouched; the same goes for columns.
    if (grid.navigationRows >= 2) row = std::min(row, grid.navigationRows - 2);
    if (grid.navigationColumns >= 2) column = std::min(column, grid.navigationColumns - 2);
}
