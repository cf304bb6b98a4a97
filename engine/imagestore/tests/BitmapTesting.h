// Support for the tests of tiled bitmaps: a fixture with its own small tile memory manager, and a
// pattern of opaque pixels that differs at every pixel and channel, written tile by tile the way
// whole-bitmap passes write and read back pixel by pixel through a view.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/ScratchBuffering.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace BitmapTesting {

using namespace Vantor;

inline constexpr PixelKind kStoredKinds[] = {kPixelGrey8, kPixelRGBA8, kPixelGrey16, kPixelRGBA16};

// An opaque pixel of the kind, its channels depending on (x, y), the channel and a generation.
inline void MakePixel(PixelKind kind, int32_t x, int32_t y, uint32_t generation, uint8_t* out)
{
    const int channels = IsGrayPixelKind(kind) ? 1 : 3;
    const uint32_t seed = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ generation * 97u;
    if (kind == kPixelGrey8 || kind == kPixelRGBA8) {
        for (int c = 0; c < channels; ++c) out[c] = uint8_t(seed >> (8 * c));
        out[channels] = 255;
    } else {
        uint16_t values[4];
        for (int c = 0; c < channels; ++c) values[c] = uint16_t(seed >> (5 * c));
        values[channels] = 65535;
        std::memcpy(out, values, size_t(channels + 1) * 2);
    }
}

// Writes the pattern over level 0 tile by tile, marking each tile dirty and, when asked, folding it
// into the pyramid at once.
inline void FillLevel0(CMultiResolutionBitmap& bitmap, uint32_t generation, bool propagate = false)
{
    const PixelKind kind = bitmap.GetPixelKind();
    const CBitmapLevel& level = bitmap.GetLevel(0);
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        bitmap.LockTile(index, tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x)
                MakePixel(kind, x, y, generation, tile.GetPixelAddressUnchecked(CIntPoint(x, y)));
        tile.MarkDirty();
        if (propagate) bitmap.PropagateTile(0, tile.slot, nullptr);
    }
}

// The number of level-0 pixels that differ from the pattern, read in row order through a view.
inline int64_t CountWrongPixels(CMultiResolutionBitmap& bitmap, uint32_t generation)
{
    const PixelKind kind = bitmap.GetPixelKind();
    const size_t bytes = GetBytesPerPixel(kind);
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    int64_t wrong = 0;
    uint8_t expected[8];
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            MakePixel(kind, x, y, generation, expected);
            const uint8_t* pixel = view->GetPixelAddressFast(CIntPoint(x, y));
            if (!pixel || std::memcmp(pixel, expected, bytes) != 0) ++wrong;
        }
    return wrong;
}

// Every pixel of a level void.
inline bool LevelIsVoid(CMultiResolutionBitmap& bitmap, int32_t n)
{
    auto view = bitmap.CreateView(n, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = 0; y < view->GetHeight(); ++y)
        for (int32_t x = 0; x < view->GetWidth(); ++x)
            if (!IsVoidPixel(view->GetPixelAddressFast(CIntPoint(x, y)), bitmap.GetPixelKind())) return false;
    return true;
}

// Every byte of every level-0 tile outside its valid pixels (the rest of its rows, the rows below
// them and the padding up to the tile bytes) holds void pixels.
inline bool OutsideIsVoid(CMultiResolutionBitmap& bitmap)
{
    const PixelKind kind = bitmap.GetPixelKind();
    const size_t pixel = GetBytesPerPixel(kind), bytes = bitmap.GetTileStore().GetTileBytes();
    const CBitmapLevel& level = bitmap.GetLevel(0);
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        bitmap.LockTile(index, tile, true);
        for (size_t at = 0; at + pixel <= bytes; at += pixel) {
            const size_t x = at / pixel % size_t(tile.rowLength), y = at / pixel / size_t(tile.rowLength);
            if (x < size_t(tile.width) && y < size_t(tile.height)) continue;
            if (!IsVoidPixel(tile.data + at, kind)) return false;
        }
    }
    return true;
}

// A fixture with a tile memory manager of its own; bitmaps made with Create must be released
// before it goes.
class CBitmapTest : public ::testing::Test {
protected:
    void SetUp() override { SetScratchDisks({}); }
    void MakeManager(uint32_t slots) { manager = MakeCounted<CTileMemoryManager>(slots); }
    CSmartPtr<CMultiResolutionBitmap> Make(int32_t width, int32_t height, PixelKind kind, int32_t flags = 0)
    {
        if (!manager) MakeManager(16);
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(width, height), kind, flags, manager, errors);
        EXPECT_TRUE(bitmap) << errors.GetErrorText();
        return bitmap;
    }

    CSmartPtr<CTileMemoryManager> manager;
};

// Writes pixel(x, y, out) over level 0 through a view, folding nothing.
inline void Paint(CMultiResolutionBitmap& bitmap, const std::function<void(int32_t, int32_t, uint8_t*)>& pixel)
{
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            CTileNode* node = view->LockTileAt(CIntPoint(x, y));
            pixel(x, y, node->GetPixelAddressUnchecked(CIntPoint(x, y)));
            node->MarkDirty();
        }
}

// An 8-bit grey pixel with its alpha.
inline void Grey8(uint8_t* p, int grey, int alpha = 255)
{
    p[0] = uint8_t(grey);
    p[1] = uint8_t(alpha);
}

// Memory figures for the scratch files' buffering while it lives (the machine's again after).
class CScratchFiguresScope {
public:
    explicit CScratchFiguresScope(Vantor::SScratchMemoryFigures figures) { Vantor::SetScratchMemoryFigures(figures); }
    ~CScratchFiguresScope() { Vantor::SetScratchMemoryFigures(std::nullopt); }
    CScratchFiguresScope(const CScratchFiguresScope&) = delete;
    CScratchFiguresScope& operator=(const CScratchFiguresScope&) = delete;
};

} // namespace BitmapTesting
