// The arithmetic of the image windows' arrangement, apart from any window: how many may stay open,
// the order in which vertical tiling activates sorted windows, the cells of a tiling, and the
// stepping of the image window group (a block of up to two by two neighbouring images) through
// the project's grid.
//
// Tiling fills columns from left to right, each from the top; the windows go into the cells in
// stacking order, topmost first. With r = floor(sqrt(n)) there are n / r columns of r windows, the
// last n mod r columns holding one more each (5: 2 + 3; 14: 3 + 3 + 4 + 4); horizontal tiling
// exchanges the counts of rows and columns. Activating the windows of a sorted list in the
// arrangement order leaves them in reading order, the windows beyond the full rows at the foot of
// the last columns: 4 in 2 x 2, 6 in 3 columns of 2, 9 in 3 x 3.
#pragma once

#include <QRect>

#include <cstdint>
#include <span>
#include <vector>

// The most image windows that stay open: max(4, reserved tile slots / 12).
int MaximumImageWindowCount(uint32_t reservedTileSlots);

// For 1 to 21 windows, the list positions in the order they are activated before vertical tiling;
// empty for other counts (no activation).
std::span<const int> ArrangementOrder(int count);

// The cells of count windows tiled in the area, in stacking order (topmost first).
std::vector<QRect> TileCells(int count, bool horizontal, const QRect& area);

// The navigation grid (the project's rows and columns, one more across a 360-degree seam) and the
// size of a group in it.
struct SImageGroupGrid {
    uint32_t navigationRows = 0;
    uint32_t navigationColumns = 0;
    uint32_t groupRows = 1;
    uint32_t groupColumns = 1;
};

// rows and columns as the project reports them (one-column panoramas report their images as rows).
SImageGroupGrid MakeImageGroupGrid(uint32_t rows, uint32_t columns, int32_t panoramaSubtype, bool wrapping360);

// The group's top-left cell moves one column on, to the next row's start after the last group of a
// row and back to the top after the last row.
void StepToNextGroup(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid);
// The mirror: from the first group of a row to the last group of the row above, from the top-left
// group to the last group of the grid.
void StepToPreviousGroup(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid);
// Keeps a group of two inside the grid: row at most navigation rows - 2 (with two or more rows),
// column likewise.
void ClampGroupStart(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid);
