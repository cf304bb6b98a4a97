// The typed loops that convert a run of pixels between a file line and one row of a tile.
//
// A reader turns count file pixels into count bitmap pixels of the kind it was chosen for; a
// writer turns count pixels of the layout's write kind (GetWritePixelKind) into file pixels. The
// line pointer is the byte holding the first pixel; bitOffset (0..7) says which bit of it, for the
// 1-bit layouts only (their writers change only the bits of the run). Chosen once per layout and
// kind; the loops call nothing and allocate nothing. 16-bit file samples are in host byte order.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <cstdint>

namespace Vantor::BitmapIOInternal {

struct SLineReadContext {
    const uint8_t (*palette)[4]; // 256 entries: blue, green, red, unused
    bool invert;
};

using LineReader = void (*)(const uint8_t* line, uint32_t bitOffset, uint8_t* pixels, int32_t count,
                            const SLineReadContext& context);
using LineWriter = void (*)(const uint8_t* pixels, uint8_t* line, uint32_t bitOffset, int32_t count, bool invert);

// Null when the layout cannot be read into the kind (see CanReadLayoutInto).
LineReader GetLineReader(int32_t layout, PixelKind kind);
// Null when the layout cannot be written.
LineWriter GetLineWriter(int32_t layout);

} // namespace Vantor::BitmapIOInternal
