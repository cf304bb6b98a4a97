#include "engine/bitmapio/LineLayout.h"

#include <iterator>

namespace Vantor::BitmapIOInternal {

namespace {

struct SLayoutInfo {
    int32_t bitsPerPixel;
    PixelKind readKind;
    PixelKind writeKind;
};

constexpr SLayoutInfo kLayouts[] = {
    {0, 0, 0},
    {64, kPixelRGBA16, kPixelRGBA16},
    {48, kPixelRGBA16, kPixelRGBA16},
    {32, kPixelGrey16, kPixelGrey16},
    {16, kPixelGrey16, kPixelGrey16},
    {32, kPixelRGBA8, kPixelRGBA8},
    {24, kPixelRGBA8, kPixelRGBA8},
    {16, kPixelGrey8, kPixelGrey8},
    {8, kPixelGrey8, kPixelGrey8},
    {32, kPixelRGBA8, kPixelRGBA8},
    {24, kPixelRGBA8, 0},
    {16, kPixelGrey8, 0},
    {1, kPixelGrey8, 0},
    {1, kPixelGrey8, kPixelGrey8},
};

const SLayoutInfo& Info(int32_t layout)
{
    return layout > 0 && layout < int32_t(std::size(kLayouts)) ? kLayouts[layout] : kLayouts[0];
}

} // namespace

int32_t GetLineLayout(int32_t bitsPerChannel, int32_t channels, bool fileOrder, bool alpha, bool alphaFirst)
{
    if (bitsPerChannel == 1) return channels == 1 ? (fileOrder ? kLayoutBitsHighFirst : kLayoutBitsLowFirst) : 0;
    if (bitsPerChannel == 8 && channels == 1)
        return !alpha ? kLayoutPalette8 : (alphaFirst ? kLayoutMaskGrey8 : kLayoutGreyAlpha8);
    if (bitsPerChannel == 8 && channels == 3) {
        if (fileOrder) return alpha ? kLayoutRGBA8 : kLayoutRGB8;
        return alpha ? kLayoutBGRA8 : kLayoutBGR8;
    }
    if (bitsPerChannel == 16 && fileOrder) {
        if (channels == 1) return alpha ? kLayoutGreyAlpha16 : kLayoutGrey16;
        if (channels == 3) return alpha ? kLayoutRGBA16 : kLayoutRGB16;
    }
    return kLayoutUnsupported;
}

int32_t GetLayoutBitsPerPixel(int32_t layout) { return Info(layout).bitsPerPixel; }

PixelKind GetReadPixelKind(int32_t layout) { return Info(layout).readKind; }

bool CanReadLayoutInto(int32_t layout, PixelKind kind)
{
    if (layout == kLayoutRGBA8 && kind == kPixelGrey8) return true;
    return kind != 0 && kind == GetReadPixelKind(layout);
}

PixelKind GetWritePixelKind(int32_t layout) { return Info(layout).writeKind; }

} // namespace Vantor::BitmapIOInternal
