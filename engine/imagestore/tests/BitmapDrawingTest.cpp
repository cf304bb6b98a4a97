#include "BitmapTesting.h"

#include "engine/imagestore/BitmapDrawing.h"
#include "platform/colour/ColorManagement.h"
#include "testing/IccProfiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;
using namespace BitmapTesting;
using Platform::CIccProfile;
using Platform::CIccTransform;

namespace {

// A surface that records every piece handed to it, with the pixels of its source rectangle.
class CRecordingSurface final : public IDrawingSurface {
public:
    struct SPiece {
        ESurfaceRowFormat format;
        const uint8_t* bits;
        ptrdiff_t rowBytes;
        CIntRect source, destination;
        std::vector<uint8_t> pixels; // the source rectangle's rows, in memory order
    };

    explicit CRecordingSurface(CIntRect clip = {}) : m_clip(clip) {}
    CIntRect GetClipBox() const override { return m_clip; }
    void DrawRows(const SSurfaceRows& rows, const CIntRect& source, const CIntRect& destination) override
    {
        EXPECT_GE(source.left, 0);
        EXPECT_GE(source.top, 0);
        EXPECT_LE(source.right, rows.width);
        EXPECT_LE(source.bottom, rows.height);
        SPiece piece{rows.format, rows.bits, rows.rowBytes, source, destination, {}};
        const int bytes = rows.format == ESurfaceRowFormat::Grey8 ? 1 : 4;
        for (int32_t y = source.top; y < source.bottom; ++y) {
            const uint8_t* row = rows.bits + y * rows.rowBytes + source.left * bytes;
            piece.pixels.insert(piece.pixels.end(), row, row + source.Width() * bytes);
        }
        pieces.push_back(std::move(piece));
    }

    std::vector<SPiece> pieces;

private:
    CIntRect m_clip;
};

class BitmapDrawing : public CBitmapTest {};

TEST_F(BitmapDrawing, VisibleTilesDrawOnlyThePiecesInsideTheClipBox)
{
    auto bitmap = Make(1000, 800, kPixelRGBA8); // tiles of 512 x 512
    FillLevel0(*bitmap, 1);
    auto view = bitmap->CreateView(0, 4, 0);

    const struct {
        const char* what;
        CIntRect clip;
        std::vector<CIntRect> pieces;
    } cases[] = {
        {"left of the bitmap", {-300, 0, -1, 800}, {}},
        {"below row 0", {0, -50, 1000, 0}, {}},
        {"beyond the far corner", {1000, 800, 1200, 900}, {}},
        {"part of one tile", {600, 100, 700, 160}, {{600, 100, 700, 160}}},
        {"across four tiles, cut to the bitmap",
         {500, 505, 1100, 900},
         {{500, 505, 512, 512}, {512, 505, 1000, 512}, {500, 512, 512, 800}, {512, 512, 1000, 800}}},
    };
    for (const auto& c : cases) {
        CRecordingSurface surface(c.clip);
        DrawVisibleBitmapTiles(surface, nullptr, *view);
        ASSERT_EQ(surface.pieces.size(), c.pieces.size()) << c.what;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const auto& piece = surface.pieces[i];
            EXPECT_EQ(piece.destination, c.pieces[i]) << c.what;
            // Straight from the tile memory: the source is the piece within its tile.
            const CIntRect& p = c.pieces[i];
            EXPECT_EQ(piece.source, (CIntRect{p.left % 512, p.top % 512, p.left % 512 + p.Width(),
                                              p.top % 512 + p.Height()}))
                << c.what;
            uint8_t expected[4];
            MakePixel(kPixelRGBA8, p.left, p.top, 1, expected);
            EXPECT_EQ(std::vector<uint8_t>(piece.pixels.begin(), piece.pixels.begin() + 4),
                      std::vector<uint8_t>(expected, expected + 4))
                << c.what;
        }
    }
}

TEST_F(BitmapDrawing, KindsOneThreeAndFourArriveConvertedAndKindTwoUncopied)
{
    const struct {
        PixelKind kind;
        ESurfaceRowFormat format;
        bool uncopied;
    } cases[] = {
        {kPixelGrey8, ESurfaceRowFormat::Grey8, false},
        {kPixelRGBA8, ESurfaceRowFormat::Bgrx8, true},
        {kPixelGrey16, ESurfaceRowFormat::Grey8, false},
        {kPixelRGBA16, ESurfaceRowFormat::Bgrx8, false},
    };
    const CIntRect source{1, 1, 6, 3}; // five pixels wide, two rows
    for (const auto& c : cases) {
        auto bitmap = Make(8, 4, c.kind);
        FillLevel0(*bitmap, 2);
        auto view = bitmap->CreateView(0, 4, 0);
        CTileNode* tile = view->LockTileAt(CIntPoint(0, 0));
        ASSERT_TRUE(tile);
        CRecordingSurface surface;
        EXPECT_TRUE(DrawBitmapTiles(surface, nullptr, *tile, source, CIntRect{10, 20, 20, 24}));
        ASSERT_EQ(surface.pieces.size(), 1u) << c.kind;
        const auto& piece = surface.pieces[0];
        EXPECT_EQ(piece.format, c.format) << c.kind;
        EXPECT_EQ(piece.destination, (CIntRect{10, 20, 20, 24}));
        EXPECT_EQ(piece.bits == tile->data, c.uncopied) << c.kind;

        // Every pixel as the kind's converter to 8 bits gives it; the lowest row first.
        const PixelConverter to8 = GetPixelConverter(c.kind, IsGrayPixelKind(c.kind) ? kPixelGrey8 : kPixelRGBA8);
        std::vector<uint8_t> expected;
        for (int32_t y = source.top; y < source.bottom; ++y)
            for (int32_t x = source.left; x < source.right; ++x) {
                uint8_t pixel[8], converted[4];
                MakePixel(c.kind, x, y, 2, pixel);
                to8(pixel, converted);
                expected.insert(expected.end(), converted, converted + (IsGrayPixelKind(c.kind) ? 1 : 4));
            }
        EXPECT_EQ(piece.pixels, expected) << c.kind;
    }
}

TEST_F(BitmapDrawing, TheTransformTranslatesAndOneRefusingTheLayoutDrawsPlain)
{
    const CIccTransform colour =
        Platform::CIccTransform::Create(CIccProfile::OpenSRGB(), CIccProfile::OpenSRGB(), false);
    const auto greyProfile = Testing::MakeIccProfile("Grey", 2.2, true);
    const CIccTransform grey =
        Platform::CIccTransform::Create(CIccProfile::OpenMemory(greyProfile), CIccProfile::OpenSRGB(), true);
    ASSERT_TRUE(colour);
    ASSERT_TRUE(grey);
    const CIccTransform none;

    const struct {
        const char* what;
        PixelKind kind;
        const CIccTransform* transform;
        bool translated;
    } cases[] = {
        {"colour 8-bit", kPixelRGBA8, &colour, true},
        {"colour 16-bit", kPixelRGBA16, &colour, true},
        {"grey 8-bit", kPixelGrey8, &grey, true},
        {"grey 16-bit", kPixelGrey16, &grey, true},
        {"colour tile, grey transform", kPixelRGBA8, &grey, false},
        {"grey tile, colour transform", kPixelGrey8, &colour, false},
        {"an empty transform", kPixelRGBA8, &none, false},
    };
    for (const auto& c : cases) {
        auto bitmap = Make(8, 4, c.kind);
        FillLevel0(*bitmap, 3);
        auto view = bitmap->CreateView(0, 4, 0);
        CTileNode* tile = view->LockTileAt(CIntPoint(0, 0));
        CRecordingSurface surface;
        DrawBitmapTiles(surface, c.transform, *tile, CIntRect{2, 1, 7, 4}, CIntRect{0, 0, 5, 3});
        ASSERT_EQ(surface.pieces.size(), 1u) << c.what;
        const auto& piece = surface.pieces[0];
        if (c.translated) {
            // Packed 8-bit B,G,R,x rows of the piece alone.
            EXPECT_EQ(piece.format, ESurfaceRowFormat::Bgrx8) << c.what;
            EXPECT_EQ(piece.source, (CIntRect{0, 0, 5, 3})) << c.what;
            EXPECT_EQ(piece.rowBytes, 20) << c.what;
        } else {
            EXPECT_EQ(piece.format, IsGrayPixelKind(c.kind) ? ESurfaceRowFormat::Grey8 : ESurfaceRowFormat::Bgrx8)
                << c.what;
            if (c.kind == kPixelRGBA8) {
                EXPECT_EQ(piece.bits, tile->data) << c.what;
            }
        }
    }
    // sRGB to sRGB keeps the colours (within rounding).
    auto bitmap = Make(4, 2, kPixelRGBA8);
    Paint(*bitmap, [](int32_t x, int32_t, uint8_t* p) {
        p[0] = uint8_t(40 * x), p[1] = 128, p[2] = 250, p[3] = 0;
    });
    auto view = bitmap->CreateView(0, 4, 0);
    CRecordingSurface surface;
    DrawBitmapTiles(surface, &colour, *view->LockTileAt(CIntPoint(0, 0)), CIntRect{0, 0, 4, 2}, CIntRect{0, 0, 4, 2});
    ASSERT_EQ(surface.pieces.size(), 1u);
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(surface.pieces[0].pixels[size_t(4 * x)], 40 * x, 2);
        EXPECT_NEAR(surface.pieces[0].pixels[size_t(4 * x + 1)], 128, 2);
        EXPECT_NEAR(surface.pieces[0].pixels[size_t(4 * x + 2)], 250, 2);
    }
}

TEST_F(BitmapDrawing, AScaledDrawOfFourTilesPutsThePicturesTopRowsAtTheTop)
{
    auto bitmap = Make(1000, 800, kPixelRGBA8); // tiles of 512 x 512
    FillLevel0(*bitmap, 4);
    auto view = bitmap->CreateView(0, 4, 0);
    CRecordingSurface surface;
    EXPECT_TRUE(DrawBitmapScaled(*view, surface, nullptr, CIntRect{0, 0, 1000, 800}, CIntRect{0, 0, 500, 400}));
    ASSERT_EQ(surface.pieces.size(), 4u);
    // Strips from the bitmap's row 0 (the picture's bottom) upwards; each strip left to right.
    const CIntRect destinations[] = {{0, 144, 256, 400}, {256, 144, 500, 400}, {0, 0, 256, 144}, {256, 0, 500, 144}};
    const CIntRect sources[] = {{0, 0, 512, 512}, {0, 0, 488, 512}, {0, 0, 512, 288}, {0, 0, 488, 288}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(surface.pieces[i].destination, destinations[i]) << i;
        EXPECT_EQ(surface.pieces[i].source, sources[i]) << i;
    }
    // The piece at the destination's top holds the bitmap's top rows (level rows 512..799).
    uint8_t top[4];
    MakePixel(kPixelRGBA8, 0, 799, 4, top);
    const auto& upper = surface.pieces[2];
    const size_t lastRow = size_t(upper.source.Height() - 1) * size_t(upper.source.Width()) * 4;
    EXPECT_EQ(std::vector<uint8_t>(upper.pixels.begin() + ptrdiff_t(lastRow), upper.pixels.begin() + ptrdiff_t(lastRow) + 4),
              std::vector<uint8_t>(top, top + 4));

    CRecordingSurface none;
    DrawBitmapScaled(*view, none, nullptr, CIntRect{10, 10, 10, 20}, CIntRect{0, 0, 5, 5});
    EXPECT_TRUE(none.pieces.empty());
}

TEST_F(BitmapDrawing, BitmapFromImagePutsTheLowerRowInRowZeroOpaque)
{
    MakeManager(4);
    // 3 x 2 pixels, top row first; the x bytes hold anything.
    const uint8_t pixels[] = {1, 2, 3, 0, 4, 5, 6, 7, 7, 8, 9, 0, //
                              10, 11, 12, 0, 13, 14, 15, 99, 16, 17, 18, 0};
    auto bitmap = BitmapFromImage({3, 2, pixels, 12}, manager);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixelKind(), kPixelRGBA8);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    EXPECT_FALSE(bitmap->KeepsPyramid());
    auto view = bitmap->CreateView(0, 4, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const uint8_t* p = view->GetPixelAddress(CIntPoint(x, y));
            const uint8_t* in = pixels + (1 - y) * 12 + x * 4;
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{in[0], in[1], in[2], 255})) << x << y;
        }
    EXPECT_FALSE(BitmapFromImage({0, 2, pixels, 12}, manager));
    EXPECT_FALSE(BitmapFromImage({3, 2, nullptr, 12}, manager));
}

} // namespace
