// Support for the seam blend tests: warped images of one opaque colour, their alphas, records
// with one pair everywhere, and the rendering's walk over the tiles of an image.
#pragma once

#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/render/seams/Blend.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace BlendTesting {

using namespace Vantor;

inline bool IsWide(PixelKind kind) { return kind == kPixelGrey16 || kind == kPixelRGBA16; }
inline uint32_t FullAlpha(PixelKind kind) { return IsWide(kind) ? 65535 : 255; }

// Channel c of the stored pixel (the alpha is the last one).
inline uint32_t GetChannel(const uint8_t* pixel, PixelKind kind, int32_t c)
{
    if (!IsWide(kind)) return pixel[c];
    uint16_t value;
    std::memcpy(&value, pixel + 2 * c, 2);
    return value;
}

inline void SetChannel(uint8_t* pixel, PixelKind kind, int32_t c, uint32_t value)
{
    if (!IsWide(kind)) {
        pixel[c] = uint8_t(value);
        return;
    }
    const uint16_t v = uint16_t(value);
    std::memcpy(pixel + 2 * c, &v, 2);
}

inline int32_t AlphaChannel(PixelKind kind) { return IsGrayPixelKind(kind) ? 1 : 3; }

// Every level-0 pixel gets the colour value in each colour channel and full alpha.
inline void FillOpaque(CMultiResolutionBitmap& bitmap, uint32_t value)
{
    const PixelKind kind = bitmap.GetPixelKind();
    const CBitmapLevel& level = bitmap.GetLevel(0);
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        bitmap.LockTile(index, tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x) {
                uint8_t* pixel = tile.GetPixelAddressUnchecked(CIntPoint(x, y));
                for (int32_t c = 0; c < AlphaChannel(kind); ++c) SetChannel(pixel, kind, c, value);
                SetChannel(pixel, kind, AlphaChannel(kind), FullAlpha(kind));
            }
        tile.MarkDirty();
    }
}

inline uint32_t AlphaAt(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    auto view = bitmap.CreateView(0, 1, 0);
    return GetChannel(view->GetPixelAddressFast(CIntPoint(x, y)), bitmap.GetPixelKind(),
                      AlphaChannel(bitmap.GetPixelKind()));
}

inline void SetAlphaAt(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y, uint32_t alpha)
{
    auto view = bitmap.CreateView(0, 1, 0);
    CTileNode* node = view->LockTileAt(CIntPoint(x, y));
    SetChannel(node->GetPixelAddress(CIntPoint(x, y)), bitmap.GetPixelKind(), AlphaChannel(bitmap.GetPixelKind()),
               alpha);
    node->MarkDirty();
}

// Every alpha of level 0, row after row.
inline std::vector<uint32_t> ReadAlphas(CMultiResolutionBitmap& bitmap)
{
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    std::vector<uint32_t> alphas;
    alphas.reserve(size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            alphas.push_back(GetChannel(view->GetPixelAddressFast(CIntPoint(x, y)), bitmap.GetPixelKind(),
                                        AlphaChannel(bitmap.GetPixelKind())));
    return alphas;
}

// A finished record of the kind whose every pair is the one given.
inline CSeamRecord MakeRecord(uint32_t kind, int32_t width, int32_t height, CSeamPair pair)
{
    CSeamRecord record;
    record.Initialize(kind, width, height);
    for (CSeamPair& p : record.pairs) p = pair;
    record.Finish();
    return record;
}

// The rendering's pass: each tile of level 0 that the blend concerns is locked (one at a time, so
// the tile memory need hold no more than one) and processed. Returns the tiles processed.
inline int32_t BlendAllTiles(CBlend& blend, CMultiResolutionBitmap& bitmap)
{
    const CBitmapLevel& level = bitmap.GetLevel(0);
    int32_t processed = 0;
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        if (!blend.IsTileConcerned(index)) continue;
        bitmap.LockTile(index, tile, true);
        EXPECT_TRUE(blend.ProcessTile(tile, nullptr));
        ++processed;
    }
    return processed;
}

} // namespace BlendTesting
