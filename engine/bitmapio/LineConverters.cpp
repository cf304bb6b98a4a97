#include "engine/bitmapio/LineConverters.h"

#include "engine/bitmapio/LineLayout.h"

#include <bit>
#include <cstring>

namespace Vantor::BitmapIOInternal {

namespace {

inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline uint8_t Opaque8(uint8_t alpha) { return alpha ? 255 : 0; }
inline uint16_t Opaque16(uint16_t alpha) { return alpha ? 65535 : 0; }

// ---- reading: file pixels into bitmap pixels ----

template <bool HasAlpha>
void ReadRGB16(const uint8_t* line, uint32_t, uint8_t* pixels, int32_t count, const SLineReadContext&)
{
    constexpr int step = HasAlpha ? 8 : 6;
    for (int32_t i = 0; i < count; ++i, line += step, pixels += 8) {
        Store16(pixels, Load16(line + 4));
        Store16(pixels + 2, Load16(line + 2));
        Store16(pixels + 4, Load16(line));
        Store16(pixels + 6, HasAlpha ? Opaque16(Load16(line + 6)) : 65535);
    }
}

template <bool HasAlpha>
void ReadGrey16(const uint8_t* line, uint32_t, uint8_t* pixels, int32_t count, const SLineReadContext&)
{
    constexpr int step = HasAlpha ? 4 : 2;
    for (int32_t i = 0; i < count; ++i, line += step, pixels += 4) {
        Store16(pixels, Load16(line));
        Store16(pixels + 2, HasAlpha ? Opaque16(Load16(line + 2)) : 65535);
    }
}

// The 8-bit colour loops below work on whole pixels as 32-bit words, four pixels at a time; the
// bytes they make are those of the plain loops that finish each run.
constexpr bool kWordPixels = std::endian::native == std::endian::little;

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Swaps the first and third bytes of a pixel word, keeping the second and fourth.
inline uint32_t SwapRedBlue(uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }

// 0xFF000000 when the fourth byte is not zero, else 0.
inline uint32_t OpaqueAlphaWord(uint32_t v) { return (0u - (((v >> 24) + 255u) >> 8)) << 24; }

// Red, green, blue (RedFirst) or blue, green, red, with or without alpha, into kind 2.
template <bool RedFirst, bool HasAlpha>
void ReadColour8(const uint8_t* __restrict line, uint32_t, uint8_t* __restrict pixels, int32_t count,
                 const SLineReadContext&)
{
    constexpr int step = HasAlpha ? 4 : 3;
    int32_t i = 0;
    if constexpr (kWordPixels) {
        for (; i + 4 <= count; i += 4, line += 4 * step, pixels += 16) {
            uint32_t p[4];
            if constexpr (HasAlpha) {
                for (int k = 0; k < 4; ++k) {
                    const uint32_t v = Load32(line + 4 * k);
                    p[k] = ((RedFirst ? SwapRedBlue(v) : v) & 0x00FFFFFFu) | OpaqueAlphaWord(v);
                }
            } else {
                const uint32_t w0 = Load32(line), w1 = Load32(line + 4), w2 = Load32(line + 8);
                p[0] = w0;
                p[1] = (w0 >> 24) | (w1 << 8);
                p[2] = (w1 >> 16) | (w2 << 16);
                p[3] = w2 >> 8;
                for (int k = 0; k < 4; ++k) p[k] = ((RedFirst ? SwapRedBlue(p[k]) : p[k]) & 0x00FFFFFFu) | 0xFF000000u;
            }
            for (int k = 0; k < 4; ++k) Store32(pixels + 4 * k, p[k]);
        }
    }
    for (; i < count; ++i, line += step, pixels += 4) {
        pixels[0] = RedFirst ? line[2] : line[0];
        pixels[1] = line[1];
        pixels[2] = RedFirst ? line[0] : line[2];
        pixels[3] = HasAlpha ? Opaque8(line[3]) : 255;
    }
}

void ReadRGBA8IntoGrey(const uint8_t* line, uint32_t, uint8_t* pixels, int32_t count, const SLineReadContext&)
{
    for (int32_t i = 0; i < count; ++i, line += 4, pixels += 2) {
        pixels[0] = line[1];
        pixels[1] = 255;
    }
}

void ReadGreyAlpha8(const uint8_t* line, uint32_t, uint8_t* pixels, int32_t count, const SLineReadContext&)
{
    for (int32_t i = 0; i < count; ++i, line += 2, pixels += 2) {
        pixels[0] = line[0];
        pixels[1] = Opaque8(line[1]);
    }
}

void ReadMaskGrey8(const uint8_t* line, uint32_t, uint8_t* pixels, int32_t count, const SLineReadContext&)
{
    for (int32_t i = 0; i < count; ++i, line += 2, pixels += 2) {
        pixels[0] = line[1];
        pixels[1] = line[0] == 0 ? 255 : 0;
    }
}

void ReadPalette8(const uint8_t* line, uint32_t, uint8_t* pixels, int32_t count, const SLineReadContext& context)
{
    const uint8_t flip = context.invert ? 255 : 0;
    for (int32_t i = 0; i < count; ++i, pixels += 2) {
        pixels[0] = context.palette[line[i] ^ flip][0];
        pixels[1] = 255;
    }
}

template <bool HighFirst>
inline uint8_t BitMask(uint32_t bit)
{
    return HighFirst ? uint8_t(0x80u >> (bit & 7)) : uint8_t(1u << (bit & 7));
}

template <bool HighFirst>
void ReadBits(const uint8_t* line, uint32_t bitOffset, uint8_t* pixels, int32_t count, const SLineReadContext& context)
{
    const uint8_t one = context.invert ? 0 : 255;
    for (int32_t i = 0; i < count; ++i, pixels += 2) {
        const uint32_t bit = bitOffset + uint32_t(i);
        pixels[0] = (line[bit >> 3] & BitMask<HighFirst>(bit)) ? one : uint8_t(255 - one);
        pixels[1] = 255;
    }
}

// ---- writing: bitmap pixels of the write kind into file pixels ----

template <bool HasAlpha>
void WriteRGB16(const uint8_t* pixels, uint8_t* line, uint32_t, int32_t count, bool)
{
    constexpr int step = HasAlpha ? 8 : 6;
    for (int32_t i = 0; i < count; ++i, line += step, pixels += 8) {
        Store16(line, Load16(pixels + 4));
        Store16(line + 2, Load16(pixels + 2));
        Store16(line + 4, Load16(pixels));
        if (HasAlpha) Store16(line + 6, Load16(pixels + 6));
    }
}

template <bool HasAlpha>
void WriteGrey16(const uint8_t* pixels, uint8_t* line, uint32_t, int32_t count, bool)
{
    constexpr int step = HasAlpha ? 4 : 2;
    for (int32_t i = 0; i < count; ++i, line += step, pixels += 4) {
        Store16(line, Load16(pixels));
        if (HasAlpha) Store16(line + 2, Load16(pixels + 2));
    }
}

template <bool HasAlpha>
void WriteRGB8(const uint8_t* __restrict pixels, uint8_t* __restrict line, uint32_t, int32_t count, bool)
{
    constexpr int step = HasAlpha ? 4 : 3;
    int32_t i = 0;
    if constexpr (kWordPixels) {
        for (; i + 4 <= count; i += 4, line += 4 * step, pixels += 16) {
            uint32_t p[4];
            for (int k = 0; k < 4; ++k) p[k] = SwapRedBlue(Load32(pixels + 4 * k));
            if constexpr (HasAlpha) {
                for (int k = 0; k < 4; ++k) Store32(line + 4 * k, p[k]);
            } else {
                Store32(line, (p[0] & 0x00FFFFFFu) | (p[1] << 24));
                Store32(line + 4, ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16));
                Store32(line + 8, ((p[2] >> 16) & 0xFFu) | (p[3] << 8));
            }
        }
    }
    for (; i < count; ++i, line += step, pixels += 4) {
        line[0] = pixels[2];
        line[1] = pixels[1];
        line[2] = pixels[0];
        if (HasAlpha) line[3] = pixels[3];
    }
}

void WriteBGRA8(const uint8_t* pixels, uint8_t* line, uint32_t, int32_t count, bool)
{
    std::memcpy(line, pixels, size_t(count) * 4);
}

template <bool HasAlpha>
void WriteGrey8(const uint8_t* pixels, uint8_t* line, uint32_t, int32_t count, bool)
{
    constexpr int step = HasAlpha ? 2 : 1;
    for (int32_t i = 0; i < count; ++i, line += step, pixels += 2) {
        line[0] = pixels[0];
        if (HasAlpha) line[1] = pixels[1];
    }
}

// A bit is set where the grey is at least half way to white (below it when inverted).
void WriteBitsHighFirst(const uint8_t* pixels, uint8_t* line, uint32_t bitOffset, int32_t count, bool invert)
{
    for (int32_t i = 0; i < count; ++i, pixels += 2) {
        const uint32_t bit = bitOffset + uint32_t(i);
        const uint8_t mask = BitMask<true>(bit);
        if ((pixels[0] >= 128) != invert) line[bit >> 3] |= mask;
        else line[bit >> 3] &= uint8_t(~mask);
    }
}

} // namespace

LineReader GetLineReader(int32_t layout, PixelKind kind)
{
    if (!CanReadLayoutInto(layout, kind)) return nullptr;
    switch (layout) {
    case kLayoutRGBA16: return &ReadRGB16<true>;
    case kLayoutRGB16: return &ReadRGB16<false>;
    case kLayoutGreyAlpha16: return &ReadGrey16<true>;
    case kLayoutGrey16: return &ReadGrey16<false>;
    case kLayoutRGBA8: return kind == kPixelGrey8 ? &ReadRGBA8IntoGrey : &ReadColour8<true, true>;
    case kLayoutRGB8: return &ReadColour8<true, false>;
    case kLayoutGreyAlpha8: return &ReadGreyAlpha8;
    case kLayoutPalette8: return &ReadPalette8;
    case kLayoutBGRA8: return &ReadColour8<false, true>;
    case kLayoutBGR8: return &ReadColour8<false, false>;
    case kLayoutMaskGrey8: return &ReadMaskGrey8;
    case kLayoutBitsLowFirst: return &ReadBits<false>;
    case kLayoutBitsHighFirst: return &ReadBits<true>;
    default: return nullptr;
    }
}

LineWriter GetLineWriter(int32_t layout)
{
    switch (layout) {
    case kLayoutRGBA16: return &WriteRGB16<true>;
    case kLayoutRGB16: return &WriteRGB16<false>;
    case kLayoutGreyAlpha16: return &WriteGrey16<true>;
    case kLayoutGrey16: return &WriteGrey16<false>;
    case kLayoutRGBA8: return &WriteRGB8<true>;
    case kLayoutRGB8: return &WriteRGB8<false>;
    case kLayoutGreyAlpha8: return &WriteGrey8<true>;
    case kLayoutPalette8: return &WriteGrey8<false>;
    case kLayoutBGRA8: return &WriteBGRA8;
    case kLayoutBitsHighFirst: return &WriteBitsHighFirst;
    default: return nullptr;
    }
}

} // namespace Vantor::BitmapIOInternal
