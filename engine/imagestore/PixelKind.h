// Pixel kinds and the converters between them.
//
// Stored kinds (tiles hold only these): 1 grey+alpha 8-bit, 2 blue,green,red,alpha 8-bit,
// 3 grey+alpha 16-bit, 4 blue,green,red,alpha 16-bit. Working kinds 5..8 hold the same channels
// as floats on the same scale (0..255 for 5 and 6, 0..65535 for 7 and 8). Alpha 0 is void; the
// void pixel the engine writes is white with alpha 0. Nothing here allocates or locks.
#pragma once

#include <cstdint>

namespace Vantor {

using PixelKind = int32_t;

enum : PixelKind {
    kPixelGrey8 = 1,
    kPixelRGBA8 = 2,
    kPixelGrey16 = 3,
    kPixelRGBA16 = 4,
    kPixelGreyFloat8 = 5,
    kPixelRGBAFloat8 = 6,
    kPixelGreyFloat16 = 7,
    kPixelRGBAFloat16 = 8,
};

// Converts the pixel at source into the pixel at target; never fails, touches only the two pixels.
using PixelConverter = void (*)(const void* source, void* target);

bool IsGrayPixelKind(PixelKind kind);
// 1..4 give 5..8; anything else is returned unchanged.
PixelKind GetFloatPixelKind(PixelKind kind);
// 2, 4, 4, 8 for kinds 1..4; 0 for anything else (working kinds included).
uint8_t GetBytesPerPixel(PixelKind kind);

void SetVoidPixel(void* pixel, PixelKind kind);
bool IsVoidPixel(const void* pixel, PixelKind kind);

// Null for pairs without a converter (every working kind to itself, grey to colour working kinds,
// kinds outside 1..8).
PixelConverter GetPixelConverter(PixelKind source, PixelKind target);

// Lays the source over the destination by the source's alpha. On a void destination a partly
// transparent source arrives opaque: its alpha is set to 255 (65535) and it is copied.
void BlendOverRGBA8(uint8_t* destination, uint8_t* source);
void BlendOverRGBA16(uint16_t* destination, uint16_t* source);
void BlendOverGrey8(uint8_t* destination, uint8_t* source);
void BlendOverGrey16(uint16_t* destination, uint16_t* source);

} // namespace Vantor
