// The pixel layouts of image file lines and how each meets the tiled bitmap's pixel kinds.
//
// A layout code names the pixel format of one file line (CLineFormat::layout); GetLineLayout picks
// it from what a file says of its pixels, 0 meaning none fits. Reading a layout fills the stored
// kind GetReadPixelKind names (layout 5 may also fill a grey bitmap); writing first brings the
// bitmap's pixels to GetWritePixelKind. Pure functions over plain values.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <cstdint>

namespace Vantor::BitmapIOInternal {

enum : int32_t {
    kLayoutUnsupported = 0,
    kLayoutRGBA16 = 1,        // red, green, blue, alpha, 16 bits each
    kLayoutRGB16 = 2,         // red, green, blue, 16 bits each
    kLayoutGreyAlpha16 = 3,   // grey, alpha, 16 bits each
    kLayoutGrey16 = 4,        // grey, 16 bits
    kLayoutRGBA8 = 5,         // red, green, blue, alpha, 8 bits each
    kLayoutRGB8 = 6,          // red, green, blue, 8 bits each
    kLayoutGreyAlpha8 = 7,    // grey, alpha, 8 bits each
    kLayoutPalette8 = 8,      // an index into the palette
    kLayoutBGRA8 = 9,         // blue, green, red, alpha, 8 bits each
    kLayoutBGR8 = 10,         // blue, green, red, 8 bits each
    kLayoutMaskGrey8 = 11,    // mask (0 opaque), grey, 8 bits each
    kLayoutBitsLowFirst = 12, // 1 bit per pixel, lowest bit of each byte first
    kLayoutBitsHighFirst = 13 // 1 bit per pixel, highest bit of each byte first
};

// How the lines of one file are laid out; handed to every transfer call.
struct CLineFormat {
    uint8_t invert = 0;       // 1-bit and palette lines count from white
    uint8_t bottomUp = 0;     // the file's line n is bitmap row n (else row height - 1 - n)
    int32_t width = 0;        // of the file image
    int32_t height = 0;
    int32_t bitsPerPixel = 0; // of the file line; must be the layout's own
    int32_t layout = kLayoutUnsupported;
};

// bitsPerChannel 1, 8 or 16; channels 1 or 3. fileOrder: colour in red, green, blue order and
// 1-bit lines highest bit first. alphaFirst matters for 8-bit grey with alpha only.
int32_t GetLineLayout(int32_t bitsPerChannel, int32_t channels, bool fileOrder, bool alpha, bool alphaFirst);

// The bits one pixel of the layout takes in a line; 0 for codes outside 1..13.
int32_t GetLayoutBitsPerPixel(int32_t layout);
// The kind a bitmap must have to be read into; 0 for an unknown layout.
PixelKind GetReadPixelKind(int32_t layout);
bool CanReadLayoutInto(int32_t layout, PixelKind kind);
// The kind the bitmap's pixels are brought to before they are written; 0 when the layout cannot be
// written (0, 10, 11, 12 and unknown codes).
PixelKind GetWritePixelKind(int32_t layout);

} // namespace Vantor::BitmapIOInternal
