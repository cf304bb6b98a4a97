// One level of a tiled bitmap's pyramid (CMultiResolutionBitmap::CLevel): its size, its grid of
// tiles and the range of numbers its tiles have in the bitmap's numbering (every tile of level 0
// row by row from the top-left, then those of level 1, and so on).
//
// The grid may start before pixel 0: pixel (x, y) lies at (x + originX, y + originY) of the grid,
// each origin less than a tile side (0 but on level 0 of a bitmap that grows in place). A tile's
// rectangle is the part of its grid cell inside the level (right and bottom exclusive), so the
// first pixel of a tile of the first row or column may lie past its cell's corner.
//
// A plain value of 32-bit integers. The lookups give kNoTile for a row, column or point outside
// the grid.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>

namespace Vantor {

inline constexpr int32_t kNoTile = 0x7fffffff;

struct CBitmapLevel {
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tilesAcross = 0;
    int32_t tilesDown = 0;
    int32_t firstTile = 0; // the number of the level's first tile
    int32_t endTile = 0;   // the number of the next level's first tile
    int32_t originX = 0;   // the grid position of pixel 0
    int32_t originY = 0;

    int32_t GetTileCount() const { return tilesAcross * tilesDown; }
    bool HoldsTile(int32_t index) const { return index >= firstTile && index < endTile; }

    int32_t GetTileIndex(int32_t row, int32_t column) const
    {
        if (row < 0 || column < 0 || row >= tilesDown || column >= tilesAcross) return kNoTile;
        return firstTile + row * tilesAcross + column;
    }
    // The tile holding the pixel.
    int32_t GetTileIndexAt(CIntPoint point) const
    {
        if (point.x < 0 || point.y < 0) return kNoTile;
        return GetTileIndex((point.y + originY) / tileHeight, (point.x + originX) / tileWidth);
    }
    // The pixel's column and row in its tile's cell.
    CIntPoint GetPositionInTile(CIntPoint point) const
    {
        return {(point.x + originX) % tileWidth, (point.y + originY) % tileHeight};
    }
    // The tile's first pixel and the exclusive end of its pixels in the level; returns its number.
    int32_t GetTileBounds(int32_t row, int32_t column, CIntPoint& topLeft, CIntPoint& bottomRight) const;
    int32_t GetTileBoundsAt(CIntPoint point, CIntPoint& topLeft, CIntPoint& bottomRight) const;
    int32_t GetTileBoundsOf(int32_t index, CIntPoint& topLeft, CIntPoint& bottomRight) const;

    bool operator==(const CBitmapLevel&) const = default;
};

} // namespace Vantor
