// Void maps of tiles and the search for the edge of an image's void area along a line.
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <algorithm>
#include <cstring>

namespace Vantor {

namespace {

// The code of one block: starts at 3, a void pixel clears bit 1, any other pixel bit 0.
template <class Alpha, int Offset, int PixelBytes>
int32_t ClassifyBlock(const CTileAccess& tile, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t code = 3;
    for (int32_t y = y0; y < y1; ++y) {
        // The address is taken unchecked, so the caller must pass a rectangle inside the tile's
        // valid pixels.
        const uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(x0, y));
        for (int32_t x = x0; x < x1; ++x, p += PixelBytes) {
            Alpha alpha;
            std::memcpy(&alpha, p + Offset, sizeof alpha);
            code &= alpha == 0 ? ~2 : ~1;
            // Both bits are cleared, so the block is mixed and no further pixel can change its
            // code.
            if (code == 0) return 0;
        }
    }
    return code;
}

// The template arguments are the alpha's byte offset and the pixel size. A kind without a case
// gets 3, which the search never jumps over, so its pixels are tested one by one.
int32_t ClassifyVoidBlock(const CTileAccess& tile, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    switch (tile.kind) {
    case kPixelGrey8: return ClassifyBlock<uint8_t, 1, 2>(tile, x0, y0, x1, y1);
    case kPixelRGBA8: return ClassifyBlock<uint8_t, 3, 4>(tile, x0, y0, x1, y1);
    case kPixelGrey16: return ClassifyBlock<uint16_t, 2, 4>(tile, x0, y0, x1, y1);
    case kPixelRGBA16: return ClassifyBlock<uint16_t, 6, 8>(tile, x0, y0, x1, y1);
    default: return 3;
    }
}

// Block sides: a quarter of the tile's (tile sides are multiples of 4).
int32_t BlockSide(int32_t tileSide)
{
    // At least 1, because the search divides by this value.
    return std::max(1, tileSide / 4);
}

} // namespace

// Packs sixteen 2-bit codes, block row u and column m at bit 8u + 2m: row 1, column 2 lies at bit
// 12. Codes are 1 all void, 2 no void, 0 mixed, 3 no pixels.
uint32_t CMultiResolutionBitmapView::BuildTileVoidMap(const CTileAccess& tile, int32_t tileWidth, int32_t tileHeight)
{
    const int32_t bw = BlockSide(tileWidth), bh = BlockSide(tileHeight);
    uint32_t map = 0;
    for (int32_t u = 0; u < 4; ++u) {
        const int32_t y0 = tile.top + u * bh, y1 = std::min(y0 + bh, tile.bottom);
        for (int32_t m = 0; m < 4; ++m) {
            const int32_t x0 = tile.left + m * bw, x1 = std::min(x0 + bw, tile.right);
            // Blocks are clipped to the valid area: with 64-pixel blocks and 100 valid columns,
            // column 1 covers 64 to 99, and columns 2 and 3 are empty and get 3.
            const int32_t code = x0 < x1 && y0 < y1 ? ClassifyVoidBlock(tile, x0, y0, x1, y1) : 3;
            map |= uint32_t(code) << (8 * u + 2 * m);
        }
    }
    return map;
}

// The state carried from one tile to the next; x, y is the next pixel to test.
struct CMultiResolutionBitmapView::SVoidSearch {
    int32_t dx, dy;
    int32_t x, y;
    bool seekVoid;
    int32_t remaining;
    bool found;
};

// Walks from x, y, the start pixel included, testing at most maximumSteps pixels. A soughtState of
// 1 seeks a void pixel, any other value a non-void one. On false the outputs hold where the walk
// stopped, which may be one pixel outside the level.
bool CMultiResolutionBitmapView::FindVoidBoundary(int32_t x, int32_t y, int32_t direction, int32_t& outX,
                                                  int32_t& outY, int32_t soughtState, int32_t maximumSteps)
{
    static constexpr int32_t kSteps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    SVoidSearch search{0, 0, x, y, soughtState == 1, maximumSteps, false};
    if (direction >= 0 && direction < 4) {
        search.dx = kSteps[direction][0];
        search.dy = kSteps[direction][1];
        while (FindVoidBoundaryStep(search)) {
        }
    }
    outX = search.x;
    outY = search.y;
    return search.found;
}

// Handles one tile; true means the walk left it with steps to spare.
bool CMultiResolutionBitmapView::FindVoidBoundaryStep(SVoidSearch& s)
{
    // As unsigned, a negative coordinate becomes huge, so one comparison checks both ends.
    if (uint32_t(s.x) >= uint32_t(m_level.width) || uint32_t(s.y) >= uint32_t(m_level.height)) return false;
    if (s.remaining <= 0) return false;

    CIntPoint topLeft, bottomRight;
    const int32_t index = m_level.GetTileBoundsAt(CIntPoint(s.x, s.y), topLeft, bottomRight);
    uint32_t map = m_bitmap->GetVoidMap(index);
    // The map is built once and kept with the bitmap. It must match the tile's pixels, since whole
    // blocks are skipped on its word alone.
    if (map == kVoidMapUnknown) {
        const CTileNode* node = LockTileAt(CIntPoint(s.x, s.y), true);
        if (!node) return false;
        map = BuildTileVoidMap(*node, m_level.tileWidth, m_level.tileHeight);
        m_bitmap->SetVoidMap(index, map);
    }

    const int32_t bw = BlockSide(m_level.tileWidth), bh = BlockSide(m_level.tileHeight);
    const auto inTile = [&] {
        return s.x >= topLeft.x && s.x < bottomRight.x && s.y >= topLeft.y && s.y < bottomRight.y;
    };
    while (inTile()) {
        const int32_t m = std::min((s.x - topLeft.x) / bw, 3), u = std::min((s.y - topLeft.y) / bh, 3);
        const int32_t x0 = topLeft.x + m * bw, y0 = topLeft.y + u * bh;
        const int32_t x1 = m == 3 ? bottomRight.x : std::min(x0 + bw, bottomRight.x);
        const int32_t y1 = u == 3 ? bottomRight.y : std::min(y0 + bh, bottomRight.y);
        // Pixels left in the block along the way, the current one included.
        int32_t steps = s.dx > 0 ? x1 - s.x : s.dx < 0 ? s.x - x0 + 1 : s.dy > 0 ? y1 - s.y : s.y - y0 + 1;
        // Keeps a jump within the step limit. Unlimited, it lands just outside the block: going
        // left from x = 10 with x0 = 0 takes 11 steps, to -1.
        steps = std::min(steps, s.remaining);

        const uint32_t code = (map >> (8 * u + 2 * m)) & 3;
        if (code == (s.seekVoid ? 2u : 1u)) { // nothing sought in the block: jump over it
            s.x += s.dx * steps;
            s.y += s.dy * steps;
            s.remaining -= steps;
        } else {
            for (int32_t k = 0; k < steps; ++k) {
                const uint8_t* pixel = GetPixelAddressFast(CIntPoint(s.x, s.y));
                // A pixel without an address counts as no match and still uses up a step.
                if (pixel && IsVoidPixel(pixel, m_kind) == s.seekVoid) {
                    s.found = true;
                    return false;
                }
                s.x += s.dx;
                s.y += s.dy;
                --s.remaining;
            }
        }
        if (s.remaining <= 0) return false;
    }
    return true; // the next pass goes on in the next tile
}

} // namespace Vantor
