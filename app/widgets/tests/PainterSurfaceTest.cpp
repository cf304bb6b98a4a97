/*
 * Draws small hand-made tiles through a painter surface into QImages and checks single pixels of
 * the result. MakeTile wraps a test's bytes as a tile record, DrawBitmapTiles copies a source
 * rectangle of it to a target rectangle, and the painter ends before the image is read. Rectangles
 * are left, top, right, bottom, with right and bottom exclusive.
 */
#include "app/widgets/PainterSurface.h"

#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/TileAccess.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;

namespace {

// A locked-tile record over memory of the test's own.
CTileAccess MakeTile(PixelKind kind, int32_t width, int32_t height, std::vector<uint8_t>& memory)
{
    // The record borrows the bytes, so the vector must outlive it and keep its size. Rows follow
    // each other without padding.
    CTileAccess tile;
    tile.kind = kind;
    tile.bytesPerPixel = GetBytesPerPixel(kind);
    tile.rowLength = width;
    tile.right = tile.width = width;
    tile.bottom = tile.height = height;
    tile.data = memory.data();
    return tile;
}

TEST(PainterSurface, AColourTileIsDrawnOpaqueWhateverItsAlphaWithRowZeroAtTheBottom)
{
    // Two rows of two pixels, alpha 0: row 0 red, row 1 blue (B, G, R, A in memory).
    std::vector<uint8_t> memory{0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    const CTileAccess tile = MakeTile(kPixelRGBA8, 2, 2, memory);
    for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGB32}) {
        QImage target(4, 4, format);
        // In the two formats with alpha, a pixel left undrawn or drawn with its own alpha of 0
        // would fail the opaque comparisons below.
        target.fill(Qt::transparent);
        {
            QPainter painter(&target);
            CPainterSurface surface(painter);
            EXPECT_EQ(surface.GetClipBox(), (CIntRect{0, 0, 4, 4}));
            // Each source pixel covers 2 by 2 target pixels: row 1 fills target rows 0 and 1, row
            // 0 fills rows 2 and 3.
            DrawBitmapTiles(surface, nullptr, tile, CIntRect{0, 0, 2, 2}, CIntRect{0, 0, 4, 4});
        }
        EXPECT_EQ(target.pixel(0, 0), qRgba(0, 0, 255, 255)) << format; // the last row on top
        EXPECT_EQ(target.pixel(3, 1), qRgba(0, 0, 255, 255)) << format;
        EXPECT_EQ(target.pixel(0, 2), qRgba(255, 0, 0, 255)) << format;
        EXPECT_EQ(target.pixel(3, 3), qRgba(255, 0, 0, 255)) << format;
    }
}

TEST(PainterSurface, GreyRowsAndThePaintersTranslationPlaceThePiece)
{
    // Kind 1: grey, alpha; one row of three pixels.
    std::vector<uint8_t> memory{10, 0, 128, 255, 250, 7};
    const CTileAccess tile = MakeTile(kPixelGrey8, 3, 1, memory);
    QImage target(6, 6, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        painter.translate(-10, -20);
        CPainterSurface surface(painter);
        // The clip box is in the painter's coordinates: device point (0, 0) is (10, 20) there, and
        // 6 pixels further ends at (16, 26).
        EXPECT_EQ(surface.GetClipBox(), (CIntRect{10, 20, 16, 26}));
        // Source columns 1 and 2 land at x = 12 and 13, which the translation turns into device
        // columns 2 and 3 of row 2.
        DrawBitmapTiles(surface, nullptr, tile, CIntRect{1, 0, 3, 1}, CIntRect{12, 22, 14, 23});
    }
    EXPECT_EQ(target.pixel(2, 2), qRgb(128, 128, 128));
    EXPECT_EQ(target.pixel(3, 2), qRgb(250, 250, 250));
    EXPECT_EQ(target.pixel(1, 2), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(2, 3), qRgb(0, 0, 0));
}

} // namespace
