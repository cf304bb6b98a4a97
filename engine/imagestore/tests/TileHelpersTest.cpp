#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/TileHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Vantor;

namespace {

// A slot-sized tile of one kind whose pixels are set and read by (column, row).
template <class T>
class CTile {
public:
    explicit CTile(PixelKind kind) : m_kind(kind), m_edge(GetDefaultTileEdge(kind)), m_bytes(kTileSlotBytes)
    {
        m_channels = GetBytesPerPixel(kind) / sizeof(T);
    }
    T* At(uint32_t x, uint32_t y) { return reinterpret_cast<T*>(m_bytes.data()) + (size_t(y) * m_edge + x) * m_channels; }
    void Set(uint32_t x, uint32_t y, std::vector<T> channels) { std::memcpy(At(x, y), channels.data(), channels.size() * sizeof(T)); }
    std::vector<T> Get(uint32_t x, uint32_t y) { return std::vector<T>(At(x, y), At(x, y) + m_channels); }
    void* Data() { return m_bytes.data(); }

private:
    PixelKind m_kind;
    uint32_t m_edge;
    size_t m_channels;
    std::vector<uint8_t> m_bytes;
};

// Reduces one 2 x 2 block given in the order (0,0), (1,0), (0,1), (1,1) into destination (0, 0).
template <class T>
std::vector<T> ReduceOne(PixelKind kind, const std::vector<std::vector<T>>& block)
{
    CTile<T> source(kind), destination(kind);
    source.Set(0, 0, block[0]);
    source.Set(1, 0, block[1]);
    source.Set(0, 1, block[2]);
    source.Set(1, 1, block[3]);
    DownsampleTile2x2(destination.Data(), kind, nullptr, source.Data(), {0, 0}, {1, 1});
    return destination.Get(0, 0);
}

class CRecordingNotifier : public IProgressNotifier {
public:
    bool SetProgress(double fraction) override
    {
        fractions.push_back(fraction);
        return false; // ignored
    }
    std::vector<double> fractions;
};

} // namespace

TEST(TileHelpers, DefaultTileEdgeFitsOneSlotPerKind)
{
    const struct { PixelKind kind; uint32_t edge; } cases[] = {{1, 724}, {2, 512}, {3, 512}, {4, 360}, {5, 0}, {8, 0}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetDefaultTileEdge(c.kind), c.edge) << c.kind;
        EXPECT_EQ(GetDefaultTileSize(c.kind), CIntPoint(int32_t(c.edge), int32_t(c.edge))) << c.kind;
        EXPECT_LE(uint64_t(c.edge) * c.edge * GetBytesPerPixel(c.kind), kTileSlotBytes) << c.kind;
    }
}

TEST(TileHelpers, FillWithVoidPixelsCoversTheWholeSlot)
{
    for (PixelKind kind = 1; kind <= 4; ++kind) {
        std::vector<uint8_t> tile(kTileSlotBytes, 0x55);
        FillWithVoidPixels(tile.data(), kind);
        const size_t pixel = GetBytesPerPixel(kind);
        std::vector<uint8_t> expected(pixel);
        SetVoidPixel(expected.data(), kind);
        size_t copies = 0;
        for (size_t at = 0; at < tile.size(); at += pixel) copies += std::memcmp(&tile[at], expected.data(), pixel) == 0;
        EXPECT_EQ(copies, kTileSlotBytes / pixel) << kind; // kind 4: 131072 copies of 8 bytes
    }
    std::vector<uint8_t> tile(kTileSlotBytes, 0x55);
    FillWithVoidPixels(tile.data(), 6);
    EXPECT_EQ(tile[0], 0x55);
    EXPECT_EQ(tile.back(), 0x55);
}

// A tile smaller than the slot (a single-tile bitmap) fills its own bytes only.
TEST(TileHelpers, FillWithVoidPixelsStopsAtTheTileBytes)
{
    for (PixelKind kind = 1; kind <= 4; ++kind) {
        const size_t pixel = GetBytesPerPixel(kind);
        const size_t bytes = 118 * 4096 + 2 * pixel; // whole pixels, not whole words
        std::vector<uint8_t> tile(kTileSlotBytes, 0x55);
        FillWithVoidPixels(tile.data(), kind, bytes);
        std::vector<uint8_t> expected(pixel);
        SetVoidPixel(expected.data(), kind);
        for (size_t at = 0; at < bytes; at += pixel)
            ASSERT_EQ(std::memcmp(&tile[at], expected.data(), pixel), 0) << kind << " at " << at;
        EXPECT_TRUE(std::all_of(tile.begin() + std::ptrdiff_t(bytes), tile.end(), [](uint8_t b) { return b == 0x55; }))
            << kind;
    }
}

// A tile about to be written whole gets void pixels only where its valid pixels are not.
TEST(TileHelpers, FillWithVoidPixelsOutsideLeavesTheValidPixels)
{
    const struct {
        PixelKind kind;
        int32_t rowLength, columns, rows;
        size_t bytes;
    } cases[] = {
        {2, 512, 512, 512, kTileSlotBytes}, // a whole tile: nothing to fill
        {2, 512, 448, 512, kTileSlotBytes}, // the last tile column
        {2, 512, 512, 128, kTileSlotBytes}, // the last tile row
        {1, 724, 3, 1, kTileSlotBytes},     // a corner
        {4, 360, 100, 200, 254 * 4096},     // rows end before the page padding
        {2, 40, 37, 23, 4096},              // a single small tile
        {3, 512, 0, 0, kTileSlotBytes},     // no valid pixel
    };
    for (const auto& c : cases) {
        const size_t pixel = GetBytesPerPixel(c.kind);
        std::vector<uint8_t> tile(kTileSlotBytes, 0x55);
        FillWithVoidPixelsOutside(tile.data(), c.kind, c.bytes, c.rowLength, c.columns, c.rows);
        size_t wrong = 0;
        for (size_t at = 0; at < kTileSlotBytes; at += pixel) {
            const size_t x = at / pixel % size_t(c.rowLength), y = at / pixel / size_t(c.rowLength);
            const bool valid = x < size_t(c.columns) && y < size_t(c.rows);
            const bool untouched = std::all_of(&tile[at], &tile[at] + pixel, [](uint8_t b) { return b == 0x55; });
            if (valid || at >= c.bytes) wrong += !untouched;
            else wrong += !IsVoidPixel(&tile[at], c.kind);
        }
        EXPECT_EQ(wrong, 0u) << c.kind << " " << c.columns << " x " << c.rows;
    }
}

TEST(TileHelpers, ReductionOfEightBitBlocks)
{
    const struct { PixelKind kind; std::vector<std::vector<uint8_t>> block; std::vector<uint8_t> out; } cases[] = {
        // Equal alphas: rounded mean of each channel.
        {2, {{0, 10, 100, 255}, {1, 11, 101, 255}, {2, 12, 102, 255}, {3, 13, 104, 255}}, {2, 12, 102, 255}},
        // Half void: the opaque pixels' colour, alpha the mean.
        {2, {{0, 0, 100, 255}, {0, 0, 200, 255}, {0, 0, 7, 0}, {0, 0, 9, 0}}, {0, 0, 150, 128}},
        // A single alpha of 1 keeps its colour and alpha 1.
        {2, {{10, 20, 30, 1}, {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}}, {10, 20, 30, 1}},
        // Void stays void (white, alpha 0).
        {2, {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}}, {255, 255, 255, 0}},
        {1, {{40, 255}, {80, 255}, {0, 0}, {0, 0}}, {60, 128}},
        {1, {{10, 5}, {250, 1}, {30, 0}, {30, 0}}, {50, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReduceOne<uint8_t>(c.kind, c.block), c.out) << c.kind;
}

TEST(TileHelpers, ReductionOfSixteenBitBlocks)
{
    const struct { PixelKind kind; std::vector<std::vector<uint16_t>> block; std::vector<uint16_t> out; } cases[] = {
        {4, {{65535, 0, 1, 65535}, {65535, 0, 2, 65535}, {65535, 0, 3, 65535}, {65535, 0, 5, 65535}}, {65535, 0, 3, 65535}},
        {4, {{0, 0, 25700, 65535}, {0, 0, 51400, 65535}, {0, 0, 9, 0}, {0, 0, 9, 0}}, {0, 0, 38549, 32768}},
        // Alphas adding up to 1: the one pixel with alpha 1 gives the colour.
        {4, {{65535, 65535, 65535, 0}, {65535, 65535, 65535, 0}, {7, 8, 9, 1}, {65535, 65535, 65535, 0}}, {7, 8, 9, 1}},
        // Tiny unequal alphas weigh above 1 (mean alpha rounded down to 1): clamped to 65535.
        {4, {{65535, 60000, 1000, 2}, {65535, 60000, 1000, 1}, {65535, 60000, 1000, 1}, {65535, 60000, 1000, 1}},
         {65535, 65535, 1250, 1}},
        {3, {{65535, 2}, {65535, 1}, {65535, 1}, {65535, 1}}, {65535, 1}},
        {3, {{65535, 0}, {65535, 0}, {65535, 0}, {65535, 0}}, {65535, 0}},
        {3, {{1000, 65535}, {3000, 65535}, {5, 0}, {5, 0}}, {2000, 32768}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReduceOne<uint16_t>(c.kind, c.block), c.out) << c.kind;
}

TEST(TileHelpers, ReductionFillsTheQuarterAtTheOffsetAndReportsRows)
{
    CTile<uint8_t> source(2), destination(2);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) source.Set(x, y, {uint8_t(x / 2), uint8_t(y / 2), 7, 255});
    std::memset(destination.Data(), 0xEE, kTileSlotBytes);

    CRecordingNotifier notifier;
    DownsampleTile2x2(destination.Data(), 2, &notifier, source.Data(), {256, 0}, {256, 256});
    EXPECT_EQ(destination.Get(256, 0), (std::vector<uint8_t>{0, 0, 7, 255}));
    EXPECT_EQ(destination.Get(511, 255), (std::vector<uint8_t>{255, 255, 7, 255}));
    EXPECT_EQ(destination.Get(300, 100), (std::vector<uint8_t>{44, 100, 7, 255}));
    EXPECT_EQ(destination.Get(255, 0), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE})); // left of the quarter
    EXPECT_EQ(destination.Get(256, 256), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE})); // below it
    ASSERT_EQ(notifier.fractions.size(), 256u);
    EXPECT_EQ(notifier.fractions.front(), 0.0);
    EXPECT_EQ(notifier.fractions[128], 0.5);

    // An area reaching past the tile is clipped to it.
    DownsampleTile2x2(destination.Data(), 2, nullptr, source.Data(), {500, 500}, {256, 256});
    EXPECT_EQ(destination.Get(511, 511), (std::vector<uint8_t>{11, 11, 7, 255}));
}
