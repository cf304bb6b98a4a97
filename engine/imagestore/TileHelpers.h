// Tile-level pixel helpers that depend on the 1 MiB tile slot: the default tile edge of each
// stored pixel kind, filling a slot with void pixels, and the 2 x 2 reduction that builds a
// quarter of the next pyramid level's tile from one tile.
//
// A default tile is square and its rows follow one another with the edge times the pixel size as
// stride: 724 x 724 pixels of 2 bytes, 512 x 512 of 4 bytes, 360 x 360 of 8 bytes all fit one slot.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PixelKind.h"

#include <cstddef>
#include <cstdint>

namespace Vantor {

class IProgressNotifier;

inline constexpr uint32_t kTileSlotBytes = 1u << 20;

// 724 for kind 1, 512 for kinds 2 and 3, 360 for kind 4, 0 for every other kind.
uint32_t GetDefaultTileEdge(PixelKind kind);
// The default tile as (width, height): (edge, edge).
CIntPoint GetDefaultTileSize(PixelKind kind);

// Writes the void pixel of kinds 1 to 4 over the first bytes of the slot (at most kTileSlotBytes;
// a tile store passes its tile bytes); other kinds leave it untouched.
void FillWithVoidPixels(void* tile, PixelKind kind, size_t bytes = kTileSlotBytes);
// The same for the bytes of a tile of rowLength pixels per row that lie outside its first
// validRows rows of validColumns pixels: the rest of each of those rows, the rows below them and
// whatever follows the tile's rows up to bytes. The valid pixels are left as they are.
void FillWithVoidPixelsOutside(void* tile, PixelKind kind, size_t bytes, int32_t rowLength, int32_t validColumns,
                               int32_t validRows);

// Reduces the source tile 2 x 2 into the destination tile: destination pixel (offset.x + j,
// offset.y + i) is made of the source pixels at columns 2j, 2j + 1 and rows 2i, 2i + 1, for j below
// size.x (columns) and i below size.y (rows). Both tiles have the default edge of the kind as row
// length; the area is clipped to both tiles. Blocks whose alphas differ are weighted by alpha, so a
// partly void block keeps the colour of its opaque pixels and a non-zero alpha. The notifier, when
// given, hears i / rows before each row (its answer is ignored). Kinds other than 1 to 4 do nothing.
void DownsampleTile2x2(void* destination, PixelKind kind, IProgressNotifier* progress, const void* source,
                       CIntPoint offset, CIntPoint size);

} // namespace Vantor
