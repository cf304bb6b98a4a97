#include "engine/bitmapio/LineConverters.h"
#include "engine/bitmapio/LineLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

using Bytes = std::vector<uint8_t>;

// The 8-bit colour conversions a byte at a time, as the fast loops must reproduce them.
Bytes ReferenceRead(int32_t layout, const uint8_t* line, int32_t count)
{
    const bool redFirst = layout == kLayoutRGBA8 || layout == kLayoutRGB8;
    const bool alpha = layout == kLayoutRGBA8 || layout == kLayoutBGRA8;
    const int step = alpha ? 4 : 3;
    Bytes pixels;
    for (int32_t i = 0; i < count; ++i, line += step) {
        pixels.push_back(redFirst ? line[2] : line[0]);
        pixels.push_back(line[1]);
        pixels.push_back(redFirst ? line[0] : line[2]);
        pixels.push_back(alpha ? (line[3] ? 255 : 0) : 255);
    }
    return pixels;
}

Bytes ReferenceWrite(int32_t layout, const uint8_t* pixels, int32_t count)
{
    Bytes line;
    for (int32_t i = 0; i < count; ++i, pixels += 4) {
        line.push_back(pixels[2]);
        line.push_back(pixels[1]);
        line.push_back(pixels[0]);
        if (layout == kLayoutRGBA8) line.push_back(pixels[3]);
    }
    return line;
}

// Every byte value in every position, alpha 0 and 1 among them.
Bytes Noise(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = uint8_t(seed >> 16);
    }
    for (size_t i = 3; i < size; i += 28) bytes[i] = uint8_t(i % 3); // alpha 0, 1, 2 now and then
    return bytes;
}

constexpr int32_t kCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 257};
constexpr uint8_t kGuard = 0xA5;

struct SReadCase {
    int32_t layout;
    PixelKind kind;
};

TEST(LineConverters, ColourReadersGiveTheBytesOfThePlainLoopAndWriteNothingBeyondTheRun)
{
    const SReadCase cases[] = {{kLayoutRGBA8, kPixelRGBA8}, {kLayoutRGB8, kPixelRGBA8}, {kLayoutBGRA8, kPixelRGBA8},
                               {kLayoutBGR8, kPixelRGBA8}};
    for (const SReadCase& c : cases) {
        const LineReader read = GetLineReader(c.layout, c.kind);
        ASSERT_NE(read, nullptr) << c.layout;
        const int step = GetLayoutBitsPerPixel(c.layout) / 8;
        for (const int32_t count : kCounts) {
            for (const size_t start : {0, 1, 3}) { // lines and pixels at any address
                const Bytes source = Noise(start + size_t(count) * step, uint32_t(count * 31 + c.layout));
                Bytes pixels(start + size_t(count) * 4 + 8, kGuard);
                const SLineReadContext context{nullptr, false};
                read(source.data() + start, 0, pixels.data() + start, count, context);
                const Bytes expected = ReferenceRead(c.layout, source.data() + start, count);
                EXPECT_EQ(Bytes(pixels.begin() + start, pixels.begin() + start + count * 4), expected)
                    << "layout " << c.layout << ", " << count << " pixels from " << start;
                for (size_t i = 0; i < pixels.size(); ++i) {
                    if (i < start || i >= start + size_t(count) * 4) {
                        EXPECT_EQ(pixels[i], kGuard) << i;
                    }
                }
            }
        }
    }
}

TEST(LineConverters, ColourWritersGiveTheBytesOfThePlainLoopAndWriteNothingBeyondTheRun)
{
    for (const int32_t layout : {kLayoutRGBA8, kLayoutRGB8}) {
        const LineWriter write = GetLineWriter(layout);
        ASSERT_NE(write, nullptr) << layout;
        ASSERT_EQ(GetWritePixelKind(layout), kPixelRGBA8);
        const int step = GetLayoutBitsPerPixel(layout) / 8;
        for (const int32_t count : kCounts) {
            for (const size_t start : {0, 1, 3}) {
                const Bytes pixels = Noise(start + size_t(count) * 4, uint32_t(count * 17 + layout));
                Bytes line(start + size_t(count) * step + 8, kGuard);
                write(pixels.data() + start, line.data() + start, 0, count, false);
                const Bytes expected = ReferenceWrite(layout, pixels.data() + start, count);
                EXPECT_EQ(Bytes(line.begin() + start, line.begin() + start + count * step), expected)
                    << "layout " << layout << ", " << count << " pixels from " << start;
                for (size_t i = 0; i < line.size(); ++i) {
                    if (i < start || i >= start + size_t(count) * step) {
                        EXPECT_EQ(line[i], kGuard) << i;
                    }
                }
            }
        }
    }
}

} // namespace
