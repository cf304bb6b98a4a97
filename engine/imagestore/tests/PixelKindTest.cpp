/*
 * Checks how single pixels are classified, converted, marked void and blended, mostly through
 * tables of literal channel values. Kinds are plain numbers: 1 and 2 have 8-bit channels, 3 and 4
 * have 16-bit ones, and 5 to 8 are the float working kinds, with odd numbers for grey plus alpha
 * and even ones for four channels. Conversion cases go through one helper that packs the source
 * channels into raw bytes, asks for the converter of the pair and unpacks its output as doubles,
 * so one table serves the different channel types.
 */
#include "engine/imagestore/PixelKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Vantor;

namespace {

// Converts one pixel given as channel values of the source kind into the target kind's channels.
std::vector<double> Convert(PixelKind from, PixelKind to, std::vector<double> channels)
{
    // Sixteen bytes hold the largest pixel, four floats, and the alignment lets the same buffers
    // be accessed as uint16_t or float.
    alignas(16) uint8_t src[16] = {}, dst[16] = {};
    auto put = [](uint8_t* p, PixelKind k, const std::vector<double>& c) {
        for (size_t i = 0; i < c.size(); ++i) {
            if (k == 1 || k == 2) p[i] = uint8_t(c[i]);
            else if (k == 3 || k == 4) reinterpret_cast<uint16_t*>(p)[i] = uint16_t(c[i]);
            else reinterpret_cast<float*>(p)[i] = float(c[i]);
        }
    };
    auto get = [](const uint8_t* p, PixelKind k) {
        const int n = (k % 2 == 1) ? 2 : 4; // odd kinds are grey
        std::vector<double> c(n);
        for (int i = 0; i < n; ++i) {
            if (k == 1 || k == 2) c[i] = p[i];
            else if (k == 3 || k == 4) c[i] = reinterpret_cast<const uint16_t*>(p)[i];
            else c[i] = reinterpret_cast<const float*>(p)[i];
        }
        return c;
    };
    put(src, from, channels);
    PixelConverter convert = GetPixelConverter(from, to);
    EXPECT_NE(convert, nullptr) << from << "->" << to;
    // EXPECT_NE records a failure but does not stop the test, so a null converter has to be caught
    // here before the call. The empty result then fails the caller's comparison too.
    if (!convert) return {};
    convert(src, dst);
    return get(dst, to);
}

} // namespace

TEST(PixelKind, QuestionsAboutKinds)
{
    // The working kind is the stored kind plus 4 for 1 to 4, and other values come back unchanged.
    // The grey question is about stored kinds: 5 holds grey but answers false. Outside 1 to 4 the
    // size is 0.
    const struct { PixelKind kind; bool grey; PixelKind working; int bytes; } cases[] = {
        {1, true, 5, 2}, {2, false, 6, 4}, {3, true, 7, 4}, {4, false, 8, 8},
        {5, false, 5, 0}, {8, false, 8, 0}, {0, false, 0, 0}, {9, false, 9, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsGrayPixelKind(c.kind), c.grey) << c.kind;
        EXPECT_EQ(GetFloatPixelKind(c.kind), c.working) << c.kind;
        EXPECT_EQ(GetBytesPerPixel(c.kind), c.bytes) << c.kind;
    }
}

TEST(PixelKind, ConvertersFollowTheTable)
{
    // Widening multiplies by 257 and narrowing 16 to 8 bits keeps the high byte, so 0x80FF becomes
    // 0x80. Colour to grey truncates after weighting: (10, 20, 30) has luminance 21.85, giving 21
    // in 8 bits but 5615 in 16, not 21 * 257 = 5397. Float sources are clamped and rounded half up
    // instead: 100.4 * 257 = 25802.8 becomes 25803, and 128.4 / 257 stays just below one half and
    // becomes 0.
    const struct { PixelKind from, to; std::vector<double> in, out; } cases[] = {
        {1, 1, {7, 9}, {7, 9}},
        {1, 2, {7, 9}, {7, 7, 7, 9}},
        {1, 3, {255, 1}, {65535, 257}},
        {1, 4, {2, 0}, {514, 514, 514, 0}},
        {1, 5, {7, 9}, {7, 9}},
        {2, 1, {10, 20, 30, 40}, {21, 40}},
        {2, 3, {10, 20, 30, 40}, {5615, 10280}},
        {2, 3, {255, 255, 255, 255}, {65535, 65535}},
        {2, 1, {255, 255, 255, 255}, {255, 255}},
        {2, 3, {0, 0, 255, 255}, {19595, 65535}},
        {2, 1, {0, 0, 255, 255}, {76, 255}},
        {2, 4, {0, 1, 128, 255}, {0, 257, 32896, 65535}},
        {3, 1, {0x80FF, 0xFFFF}, {0x80, 0xFF}},
        {3, 2, {0x80FF, 0x0100}, {0x80, 0x80, 0x80, 1}},
        {3, 4, {1000, 2000}, {1000, 1000, 1000, 2000}},
        {4, 1, {0, 0, 65535, 65535}, {76, 255}},
        {4, 2, {0x1234, 0xFF00, 0x00FF, 0x8000}, {0x12, 0xFF, 0x00, 0x80}},
        {4, 3, {65535, 65535, 65535, 7}, {65535, 7}},
        {4, 8, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {5, 1, {127.5, 255.5}, {128, 255}},
        {5, 1, {-3.0, 300.0}, {0, 255}},
        {5, 3, {100.4, 255}, {25803, 65535}},
        {6, 2, {0.49, 1.5, 254.6, 256}, {0, 2, 255, 255}},
        {6, 4, {1, 0, 255, -1}, {257, 0, 65535, 0}},
        {7, 1, {32896.0, 65535.0}, {128, 255}},
        {7, 3, {65534.6, 70000}, {65535, 65535}},
        {8, 2, {32896.0, 0, 65535, 128.4}, {128, 0, 255, 0}},
        {8, 4, {0.5, 1.49, 65535.4, 1e9}, {1, 1, 65535, 65535}},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.from, c.to, c.in), c.out) << c.from << "->" << c.to;
}

TEST(PixelKind, PairsWithoutConverter)
{
    // A stored kind converts to itself, but a working kind does not. There is also no converter
    // between a stored and a working kind that differ in grey or colour, nor from 8-bit grey to
    // the 16-bit working grey, and kinds outside the range give null.
    for (PixelKind k = 5; k <= 8; ++k) EXPECT_EQ(GetPixelConverter(k, k), nullptr) << k;
    const PixelKind pairs[][2] = {{1, 6}, {2, 5}, {5, 2}, {6, 1}, {9, 1}, {1, 9}, {0, 0}, {-1, 1}, {5, 7}, {1, 7}};
    for (const auto& p : pairs) EXPECT_EQ(GetPixelConverter(p[0], p[1]), nullptr) << p[0] << "->" << p[1];
}

TEST(PixelKind, NotANumberConvertsToZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float in[2] = {nan, nan};
    // Starting from 9 shows that the zeros were written by the converter.
    uint8_t out[2] = {9, 9};
    GetPixelConverter(5, 1)(in, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(PixelKind, VoidPixels)
{
    const struct { PixelKind kind; std::vector<uint8_t> bytes; } cases[] = {
        {1, {0xFF, 0x00}},
        {2, {0xFF, 0xFF, 0xFF, 0x00}},
        {3, {0xFF, 0xFF, 0x00, 0x00}},
        {4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        uint8_t p[8];
        // The 0x55 fill makes any byte that SetVoidPixel leaves unwritten show up in the
        // comparison.
        std::memset(p, 0x55, sizeof p);
        SetVoidPixel(p, c.kind);
        EXPECT_EQ(std::vector<uint8_t>(p, p + c.bytes.size()), c.bytes) << c.kind;
        EXPECT_TRUE(IsVoidPixel(p, c.kind));
        uint8_t black[8] = {};
        EXPECT_TRUE(IsVoidPixel(black, c.kind)); // alpha 0 whatever the colour
        uint8_t opaque[8];
        // Alpha is 1, or 0x0101 in the 16-bit kinds: the smallest trace of alpha already makes a
        // pixel count as not void.
        std::memset(opaque, 0x01, sizeof opaque);
        EXPECT_FALSE(IsVoidPixel(opaque, c.kind));
    }
    uint8_t p[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetVoidPixel(p, 5); // working kinds: nothing written
    EXPECT_EQ(p[0], 1);
    EXPECT_FALSE(IsVoidPixel(p, 6));
    // The 16-bit alpha counts as a whole word: 0x0100 is not void.
    uint16_t grey16[2] = {0, 0x0100};
    EXPECT_FALSE(IsVoidPixel(grey16, 3));
}

TEST(PixelKind, BlendOverRGBA8)
{
    // Alpha 128 is about one half, so 200 over 0 becomes 100. Results are truncated: 200 at alpha
    // 1 over 9 is about 9.75 and stays 9. A void destination takes a non-void source's colour
    // whole, and the alpha of both pixels becomes 255, so the source is written as well.
    // Destination alpha 10 is blended as if opaque and ends at 255.
    const struct { std::vector<uint8_t> dst, src, dstAfter, srcAfter; } cases[] = {
        {{0, 0, 0, 255}, {200, 100, 50, 128}, {100, 50, 25, 255}, {200, 100, 50, 128}},
        {{9, 9, 9, 255}, {200, 100, 50, 1}, {9, 9, 9, 255}, {200, 100, 50, 1}},
        {{9, 9, 9, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {{255, 255, 255, 0}, {200, 100, 50, 0}, {255, 255, 255, 0}, {200, 100, 50, 0}},
        {{255, 255, 255, 0}, {200, 100, 50, 60}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {{255, 255, 255, 10}, {0, 0, 0, 2}, {253, 253, 253, 255}, {0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        // The blend may change both pixels, so it works on copies of the constant table row.
        auto dst = c.dst, src = c.src;
        BlendOverRGBA8(dst.data(), src.data());
        EXPECT_EQ(dst, c.dstAfter);
        EXPECT_EQ(src, c.srcAfter);
    }
}

TEST(PixelKind, BlendOver16BitAndGreyKinds)
{
    // Alpha 32768 is half the range. Half of 65535 is 32767.5, truncated to 32767, yet two full
    // channels must still mix to 65535 without losing a unit.
    uint16_t dst[4] = {0, 65535, 65535, 65535}, src[4] = {65535, 0, 65535, 32768};
    BlendOverRGBA16(dst, src);
    EXPECT_EQ(dst[0], 32767);
    EXPECT_EQ(dst[1], 32767);
    EXPECT_EQ(dst[2], 65535); // the sum of both products exceeds 32 bits
    EXPECT_EQ(dst[3], 65535);

    // The grey destination is void, so it takes 40 whole despite the source alpha of 7, and both
    // alphas become 255.
    uint8_t g8[2] = {255, 0}, s8[2] = {40, 7};
    BlendOverGrey8(g8, s8);
    EXPECT_EQ(g8[0], 40);
    EXPECT_EQ(g8[1], 255);
    EXPECT_EQ(s8[1], 255);

    uint16_t g16[2] = {100, 65535}, s16[2] = {300, 65535};
    BlendOverGrey16(g16, s16);
    EXPECT_EQ(g16[0], 300);
}
