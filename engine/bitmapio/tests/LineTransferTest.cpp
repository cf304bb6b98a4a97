#include "engine/bitmapio/LineTransfer.h"
#include "engine/imagestore/tests/BitmapTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;
using BitmapTesting::CBitmapTest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Words(std::initializer_list<uint16_t> values)
{
    Bytes out(values.size() * 2);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

CLineFormat Format(int32_t layout, int32_t width, int32_t height, bool bottomUp = true, bool invert = false)
{
    CLineFormat format;
    format.layout = layout;
    format.width = width;
    format.height = height;
    format.bottomUp = bottomUp;
    format.invert = invert;
    format.bitsPerPixel = GetLayoutBitsPerPixel(layout);
    return format;
}

class LineTransfer : public CBitmapTest {
protected:
    // The pixels of a row of level 0, as stored.
    Bytes ReadRow(CMultiResolutionBitmap& bitmap, int32_t y)
    {
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const size_t bytes = size_t(bitmap.GetBytesPerPixel());
        Bytes row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = view->GetPixelAddressFast(CIntPoint(x, y));
            row.insert(row.end(), p, p + bytes);
        }
        return row;
    }

    void WriteRow(CMultiResolutionBitmap& bitmap, int32_t y, const Bytes& pixels)
    {
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const size_t bytes = size_t(bitmap.GetBytesPerPixel());
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
            std::memcpy(tile->GetPixelAddressUnchecked(CIntPoint(x, y)), pixels.data() + size_t(x) * bytes, bytes);
            tile->MarkDirty();
        }
    }

    // Reads one line of two pixels into a fresh 2 x 1 bitmap of the kind; false when refused.
    bool ReadInto(PixelKind kind, const CLineFormat& format, const Bytes& line, Bytes& pixels, CError& errors,
                  const uint8_t (*palette)[4] = nullptr)
    {
        auto bitmap = Make(2, 1, kind);
        CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(0, 0), CIntPoint(2, 1));
        if (palette) std::memcpy(transfer.GetPalette(), palette, sizeof(CLineTransfer::CPalette));
        const bool done = transfer.ReadLines(format, line, 0, 0, 2);
        pixels = ReadRow(*bitmap, 0);
        return done;
    }
};

} // namespace

TEST_F(LineTransfer, ReadsEveryLayoutIntoItsPixelKind)
{
    uint8_t palette[256][4] = {};
    for (int i = 0; i < 256; ++i) palette[i][0] = uint8_t(i ^ 0x5A), palette[i][1] = 1, palette[i][2] = 2;
    struct SCase {
        int32_t layout;
        PixelKind kind;
        Bytes line;
        Bytes pixels;
    };
    const SCase cases[] = {
        {kLayoutRGBA16, kPixelRGBA16, Words({1, 2, 3, 7, 10, 20, 30, 0}), Words({3, 2, 1, 65535, 30, 20, 10, 0})},
        {kLayoutRGB16, kPixelRGBA16, Words({1, 2, 3, 4, 5, 6}), Words({3, 2, 1, 65535, 6, 5, 4, 65535})},
        {kLayoutGreyAlpha16, kPixelGrey16, Words({100, 9, 200, 0}), Words({100, 65535, 200, 0})},
        {kLayoutGrey16, kPixelGrey16, Words({100, 60000}), Words({100, 65535, 60000, 65535})},
        {kLayoutRGBA8, kPixelRGBA8, {1, 2, 3, 7, 4, 5, 6, 0}, {3, 2, 1, 255, 6, 5, 4, 0}},
        {kLayoutRGBA8, kPixelGrey8, {1, 2, 3, 7, 4, 5, 6, 0}, {2, 255, 5, 255}},
        {kLayoutRGB8, kPixelRGBA8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {kLayoutGreyAlpha8, kPixelGrey8, {9, 7, 8, 0}, {9, 255, 8, 0}},
        {kLayoutPalette8, kPixelGrey8, {3, 250}, {3 ^ 0x5A, 255, 250 ^ 0x5A, 255}},
        {kLayoutBGRA8, kPixelRGBA8, {1, 2, 3, 7, 4, 5, 6, 0}, {1, 2, 3, 255, 4, 5, 6, 0}},
        {kLayoutBGR8, kPixelRGBA8, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {kLayoutMaskGrey8, kPixelGrey8, {0, 9, 1, 8}, {9, 255, 8, 0}},
        {kLayoutBitsLowFirst, kPixelGrey8, {0x02}, {0, 255, 255, 255}},
        {kLayoutBitsHighFirst, kPixelGrey8, {0x40}, {0, 255, 255, 255}},
    };
    for (const SCase& c : cases) {
        CError errors;
        Bytes pixels;
        EXPECT_TRUE(ReadInto(c.kind, Format(c.layout, 2, 1), c.line, pixels, errors, palette)) << c.layout;
        EXPECT_EQ(pixels, c.pixels) << "layout " << c.layout << " into kind " << c.kind;
    }
}

TEST_F(LineTransfer, PaletteAndBitLinesHonourTheirTableAndInversion)
{
    CError errors;
    Bytes pixels;
    // The palette starts cleared: indices read as black.
    ASSERT_TRUE(ReadInto(kPixelGrey8, Format(kLayoutPalette8, 2, 1), {0, 200}, pixels, errors));
    EXPECT_EQ(pixels, (Bytes{0, 255, 0, 255}));

    uint8_t ramp[256][4] = {};
    for (int i = 0; i < 256; ++i) ramp[i][0] = uint8_t(i);
    ASSERT_TRUE(ReadInto(kPixelGrey8, Format(kLayoutPalette8, 2, 1), {0, 200}, pixels, errors, ramp));
    EXPECT_EQ(pixels, (Bytes{0, 255, 200, 255}));
    ASSERT_TRUE(ReadInto(kPixelGrey8, Format(kLayoutPalette8, 2, 1, true, true), {0, 200}, pixels, errors, ramp));
    EXPECT_EQ(pixels, (Bytes{255, 255, 55, 255}));

    // 0x80: the first pixel highest bit first, the eighth lowest bit first; inverted bits read dark.
    auto bitmap = Make(8, 1, kPixelGrey8);
    CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(0, 0), CIntPoint(8, 1));
    const Bytes line{0x80};
    auto greys = [&] {
        Bytes row = ReadRow(*bitmap, 0), out;
        for (size_t i = 0; i < row.size(); i += 2) out.push_back(row[i]);
        return out;
    };
    ASSERT_TRUE(transfer.ReadLines(Format(kLayoutBitsHighFirst, 8, 1), line, 0, 0, 8));
    EXPECT_EQ(greys(), (Bytes{255, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(transfer.ReadLines(Format(kLayoutBitsLowFirst, 8, 1), line, 0, 0, 8));
    EXPECT_EQ(greys(), (Bytes{0, 0, 0, 0, 0, 0, 0, 255}));
    ASSERT_TRUE(transfer.ReadLines(Format(kLayoutBitsHighFirst, 8, 1, true, true), line, 0, 0, 8));
    EXPECT_EQ(greys(), (Bytes{0, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(LineTransfer, WritesEveryWritableLayoutConvertingOtherKinds)
{
    struct SCase {
        int32_t layout;
        PixelKind kind;
        Bytes pixels;
        Bytes line;
        bool invert = false;
    };
    const SCase cases[] = {
        {kLayoutRGBA16, kPixelRGBA16, Words({3, 2, 1, 65535, 30, 20, 10, 0}), Words({1, 2, 3, 65535, 10, 20, 30, 0})},
        {kLayoutRGB16, kPixelRGBA16, Words({3, 2, 1, 65535, 30, 20, 10, 0}), Words({1, 2, 3, 10, 20, 30})},
        {kLayoutRGB16, kPixelRGBA8, {3, 2, 1, 255, 30, 20, 10, 255}, Words({257, 514, 771, 2570, 5140, 7710})},
        {kLayoutGreyAlpha16, kPixelGrey16, Words({100, 9, 200, 0}), Words({100, 9, 200, 0})},
        {kLayoutGrey16, kPixelGrey16, Words({100, 9, 200, 0}), Words({100, 200})},
        {kLayoutRGBA8, kPixelRGBA8, {3, 2, 1, 7, 6, 5, 4, 0}, {1, 2, 3, 7, 4, 5, 6, 0}},
        {kLayoutRGB8, kPixelRGBA8, {3, 2, 1, 7, 6, 5, 4, 0}, {1, 2, 3, 4, 5, 6}},
        {kLayoutRGB8, kPixelGrey8, {9, 255, 200, 255}, {9, 9, 9, 200, 200, 200}},
        {kLayoutGreyAlpha8, kPixelGrey8, {9, 7, 8, 0}, {9, 7, 8, 0}},
        {kLayoutPalette8, kPixelGrey8, {9, 7, 8, 0}, {9, 8}},
        {kLayoutBGRA8, kPixelRGBA8, {1, 2, 3, 7, 4, 5, 6, 0}, {1, 2, 3, 7, 4, 5, 6, 0}},
        {kLayoutBitsHighFirst, kPixelGrey8, {0, 255, 255, 255}, {0x40}},
        {kLayoutBitsHighFirst, kPixelGrey8, {0, 255, 255, 255}, {0x80}, true},
    };
    for (const SCase& c : cases) {
        auto bitmap = Make(2, 1, c.kind);
        WriteRow(*bitmap, 0, c.pixels);
        CError errors;
        CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(0, 0), CIntPoint(2, 1));
        Bytes line(c.line.size(), 0);
        EXPECT_TRUE(transfer.WriteLines(Format(c.layout, 2, 1, true, c.invert), line, 0, 0, 2)) << c.layout;
        EXPECT_EQ(line, c.line) << "layout " << c.layout << " from kind " << c.kind;
    }
}

TEST_F(LineTransfer, LayoutsWithoutAReaderOrWriterAreRefusedAndTouchNothing)
{
    auto bitmap = Make(2, 1, kPixelGrey8);
    CLineTransfer transfer(bitmap->CreateView(0, 1, 0), nullptr, CIntPoint(0, 0), CIntPoint(2, 1));
    Bytes line(16, 0x11);
    struct SCase {
        const char* what;
        CLineFormat format;
        bool write;
        int32_t message;
    };
    CLineFormat badBits = Format(kLayoutGreyAlpha8, 2, 1);
    badBits.bitsPerPixel = 8;
    const SCase cases[] = {
        {"unsupported read", Format(kLayoutUnsupported, 2, 1), false, 10106},
        {"unknown code", Format(14, 2, 1), false, 10106},
        {"colour into grey", Format(kLayoutRGB8, 2, 1), false, 10095},
        {"16-bit into 8-bit", Format(kLayoutGrey16, 2, 1), false, 10095},
        {"bits per pixel not the layout's", badBits, false, 10106},
        {"unsupported write", Format(kLayoutUnsupported, 2, 1), true, 10106},
        {"blue first write", Format(kLayoutBGR8, 2, 1), true, 10106},
        {"mask write", Format(kLayoutMaskGrey8, 2, 1), true, 10106},
        {"low bit first write", Format(kLayoutBitsLowFirst, 2, 1), true, 10106},
    };
    for (const SCase& c : cases) {
        CError errors;
        CLineTransfer checked(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(0, 0), CIntPoint(2, 1));
        const bool done = c.write ? checked.WriteLines(c.format, line, 0, 0, 2) : checked.ReadLines(c.format, line, 0, 0, 2);
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(errors.GetErrorId(), c.message) << c.what;
        EXPECT_EQ(line, Bytes(16, 0x11)) << c.what;
    }
    EXPECT_FALSE(transfer.ReadLines(Format(kLayoutUnsupported, 2, 1), line, 0, 0, 2)); // no error object
    EXPECT_TRUE(BitmapTesting::LevelIsVoid(*bitmap, 0));
}

TEST_F(LineTransfer, ColumnsRowsAndBuffersOutsideTheirBoundsAreRefused)
{
    auto bitmap = Make(4, 2, kPixelGrey8);
    CError errors;
    CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(0, 0), CIntPoint(4, 2));
    const CLineFormat format = Format(kLayoutGreyAlpha8, 4, 2);
    Bytes line(8, 1), shortLine(7, 1);
    EXPECT_FALSE(transfer.ReadLines(format, shortLine, 0, 0, 4));
    EXPECT_FALSE(transfer.ReadLines(format, line, 0, 0, 5));
    EXPECT_FALSE(transfer.ReadLines(format, line, 0, -1, 3));
    EXPECT_FALSE(transfer.ReadLines(format, line, 2, 0, 4));
    EXPECT_FALSE(transfer.ReadLines(format, line, -1, 0, 4));
    EXPECT_FALSE(transfer.ReadLines(Format(kLayoutGreyAlpha8, 8, 1), Bytes(16, 1), 0, 0, 8)); // wider than the area
    EXPECT_FALSE(transfer.WriteLines(format, shortLine, 0, 0, 4));
    EXPECT_FALSE(transfer.WriteLines(format, line, 2, 0, 4));
    EXPECT_EQ(errors.GetErrorCount(), 8u);
    EXPECT_TRUE(BitmapTesting::LevelIsVoid(*bitmap, 0));
}

TEST_F(LineTransfer, FileRowsMapToBitmapRowsByTheBottomUpFlag)
{
    for (bool bottomUp : {false, true}) {
        auto bitmap = Make(1, 3, kPixelGrey8);
        CError errors;
        CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(0, 0), CIntPoint(1, 3));
        const CLineFormat format = Format(kLayoutGreyAlpha8, 1, 3, bottomUp);
        for (int32_t row = 0; row < 3; ++row) ASSERT_TRUE(transfer.ReadLines(format, Bytes{uint8_t(10 + row), 255}, row, 0, 1));
        const uint8_t bottom = bottomUp ? 10 : 12, top = bottomUp ? 12 : 10;
        EXPECT_EQ(ReadRow(*bitmap, 0), (Bytes{bottom, 255})) << bottomUp;
        EXPECT_EQ(ReadRow(*bitmap, 2), (Bytes{top, 255})) << bottomUp;
        EXPECT_EQ(bitmap->GetLastDirection(), bottomUp ? 3 : 2);

        // Writing takes the row as it is.
        Bytes line(2);
        ASSERT_TRUE(transfer.WriteLines(format, line, 0, 0, 1));
        EXPECT_EQ(line[0], bottom);
    }
}

TEST_F(LineTransfer, AreaOriginOffsetsRowsAndColumns)
{
    auto bitmap = Make(4, 4, kPixelGrey8);
    CError errors;
    CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, CIntPoint(1, 2), CIntPoint(2, 2));
    const CLineFormat format = Format(kLayoutGreyAlpha8, 2, 2, false);
    ASSERT_TRUE(transfer.ReadLines(format, Bytes{7, 255, 8, 255}, 0, 0, 2));
    EXPECT_EQ(ReadRow(*bitmap, 3), (Bytes{255, 0, 7, 255, 8, 255, 255, 0}));
    Bytes line(4);
    ASSERT_TRUE(transfer.WriteLines(format, line, 1, 0, 2));
    EXPECT_EQ(line, (Bytes{7, 255, 8, 255}));
    EXPECT_FALSE(transfer.WriteLines(format, line, 2, 0, 2)); // above the area
}

namespace {

// A file line of the case's layout for file row `row`: bytes that differ from pixel to pixel, with
// alpha never 0 so that the pyramid sees opaque pixels.
Bytes MakeFileLine(int32_t layout, int32_t width, int32_t row)
{
    const int32_t bits = GetLayoutBitsPerPixel(layout);
    Bytes line((size_t(width) * size_t(bits) + 7) / 8);
    for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t((i * 2654435761u) >> 13 ^ uint32_t(row) * 40503u);
    const size_t step = size_t(bits) / 8;
    if (layout == kLayoutGreyAlpha8)
        for (size_t i = 1; i < line.size(); i += step) line[i] |= 1;
    if (layout == kLayoutRGBA16)
        for (size_t i = 6; i < line.size(); i += step) line[i] |= 1;
    return line;
}

// Copies every level-0 tile, bytes and all, into a fresh bitmap without touching its pyramid.
void CopyLevel0(CMultiResolutionBitmap& from, CMultiResolutionBitmap& to)
{
    const CBitmapLevel& level = from.GetLevel(0);
    const uint32_t bytes = CMultiResolutionBitmap::GetTileBytes(from.GetTileSize(), from.GetPixelKind());
    CTileAccess source, target;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        from.LockTile(index, source, true);
        to.LockTile(index, target, true);
        std::memcpy(target.data, source.data, bytes);
        target.MarkDirty();
    }
}

} // namespace

// After the last line the pyramid is the reduction of level 0 without a second pass, whether the
// last line opens a tile row of its own (bottom-up, height one past a multiple of the tile height)
// or not, and when the lines arrive in runs of columns.
TEST_F(LineTransfer, FullLoadLeavesTheWholePyramidBuilt)
{
    MakeManager(24);
    struct SCase {
        PixelKind kind;
        int32_t layout;
        int32_t width, height;
        bool bottomUp;
        int32_t split; // lines arrive as columns [0, split) and [split, width) when not 0
    };
    const SCase cases[] = {
        {kPixelGrey8, kLayoutGreyAlpha8, 1000, 725, true, 0},
        {kPixelGrey8, kLayoutGreyAlpha8, 1000, 725, false, 0},
        {kPixelGrey8, kLayoutBitsHighFirst, 1000, 725, true, 0},
        {kPixelRGBA16, kLayoutRGBA16, 800, 721, true, 300},
        {kPixelRGBA16, kLayoutRGB16, 800, 700, false, 500},
        {kPixelRGBA8, kLayoutRGB8, 600, 513, true, 0},
    };
    for (const SCase& c : cases) {
        auto loaded = Make(c.width, c.height, c.kind);
        ASSERT_TRUE(loaded);
        ASSERT_GE(loaded->GetLevelCount(), 2);
        CError errors;
        {
            CLineTransfer transfer(loaded->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0), &errors,
                                   CIntPoint(0, 0), CIntPoint(c.width, c.height));
            const CLineFormat format = Format(c.layout, c.width, c.height, c.bottomUp);
            for (int32_t row = 0; row < c.height; ++row) {
                const Bytes line = MakeFileLine(c.layout, c.width, row);
                if (c.split) {
                    const size_t cut = size_t(c.split) * size_t(format.bitsPerPixel) / 8;
                    ASSERT_TRUE(transfer.ReadLines(format, std::span(line).first(cut), row, 0, c.split));
                    ASSERT_TRUE(transfer.ReadLines(format, std::span(line).subspan(cut), row, c.split, c.width));
                } else {
                    ASSERT_TRUE(transfer.ReadLines(format, line, row, 0, c.width));
                }
            }
        }
        for (int32_t index = 0; index < loaded->GetLevel(0).endTile; ++index)
            EXPECT_TRUE(loaded->IsPropagated(index)) << "kind " << c.kind << ", tile " << index;

        auto reference = Make(c.width, c.height, c.kind);
        CopyLevel0(*loaded, *reference);
        ASSERT_TRUE(reference->BuildPyramid(nullptr, errors));
        EXPECT_TRUE(loaded->IsEqual(*reference)) << "kind " << c.kind << ", " << c.width << " x " << c.height
                                                 << (c.bottomUp ? " bottom-up" : " top-down");
    }
}

// A 1-bit line whose second tile starts inside a byte reads and writes back bit for bit.
TEST_F(LineTransfer, BitLinesRoundTripAcrossATileBoundaryInsideAByte)
{
    auto bitmap = Make(1000, 800, kPixelGrey8);
    ASSERT_EQ(bitmap->GetTileSize().x % 8, 4);
    CError errors;
    CLineTransfer transfer(bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0), &errors,
                           CIntPoint(0, 0), CIntPoint(1000, 800));
    const CLineFormat format = Format(kLayoutBitsHighFirst, 1000, 800);
    const Bytes line = MakeFileLine(kLayoutBitsHighFirst, 1000, 3);
    ASSERT_TRUE(transfer.ReadLines(format, line, 0, 0, 1000));
    Bytes written(line.size(), 0);
    ASSERT_TRUE(transfer.WriteLines(format, written, 0, 0, 1000));
    EXPECT_EQ(written, line);
}
