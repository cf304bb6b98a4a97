#include "engine/bitmapio/LineConverters.h"

#include "engine/bitmapio/LineLayout.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILVANT_BYTE_SHUFFLES 1
#endif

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

#ifdef QUILVANT_BYTE_SHUFFLES
// Three-byte file pixels with a byte shuffle of four pixels at once, for processors that have it
// (chosen with the converter); the plain loops finish each run.
bool HasByteShuffles()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

template <bool RedFirst>
__attribute__((target("ssse3"))) void ReadColour8Shuffled(const uint8_t* __restrict line, uint32_t,
                                                          uint8_t* __restrict pixels, int32_t count,
                                                          const SLineReadContext& context)
{
    const __m128i order = RedFirst ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                                   : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    // Sixteen bytes are loaded for twelve: at least six pixels must be left.
    for (; i + 6 <= count; i += 4, line += 12, pixels += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_or_si128(_mm_shuffle_epi8(in, order), opaque));
    }
    ReadColour8<RedFirst, false>(line, 0, pixels, count - i, context);
}
#endif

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

#ifdef QUILVANT_BYTE_SHUFFLES
__attribute__((target("ssse3"))) void WriteRGB8Shuffled(const uint8_t* __restrict pixels, uint8_t* __restrict line,
                                                        uint32_t, int32_t count, bool invert)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, pixels += 16, line += 12) {
        const __m128i out = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line), out);
        Store32(line + 8, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(out, 8))));
    }
    WriteRGB8<false>(pixels, line, 0, count - i, invert);
}
#endif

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
#ifdef QUILVANT_BYTE_SHUFFLES
    case kLayoutRGB8: return HasByteShuffles() ? &ReadColour8Shuffled<true> : &ReadColour8<true, false>;
    case kLayoutBGR8: return HasByteShuffles() ? &ReadColour8Shuffled<false> : &ReadColour8<false, false>;
#else
    case kLayoutRGB8: return &ReadColour8<true, false>;
    case kLayoutBGR8: return &ReadColour8<false, false>;
#endif
    case kLayoutGreyAlpha8: return &ReadGreyAlpha8;
    case kLayoutPalette8: return &ReadPalette8;
    case kLayoutBGRA8: return &ReadColour8<false, true>;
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
#ifdef QUILVANT_BYTE_SHUFFLES
    case kLayoutRGB8: return HasByteShuffles() ? &WriteRGB8Shuffled : &WriteRGB8<false>;
#else
    case kLayoutRGB8: return &WriteRGB8<false>;
#endif
    case kLayoutGreyAlpha8: return &WriteGrey8<true>;
    case kLayoutPalette8: return &WriteGrey8<false>;
    case kLayoutBGRA8: return &WriteBGRA8;
    case kLayoutBitsHighFirst: return &WriteBitsHighFirst;
    default: return nullptr;
    }
}

} // namespace Vantor::BitmapIOInternal
