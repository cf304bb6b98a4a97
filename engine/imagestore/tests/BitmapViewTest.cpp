/*
 * Exercises a view on a tiled bitmap: which pixels it can address, which tiles it keeps locked,
 * and what it derives from tile contents, namely void maps, void boundaries and fingerprints.
 * Tests write by locking a tile through the view, storing pixels and marking the tile dirty; void
 * maps are remembered by the bitmap per tile and have to be dropped after such writes. The results
 * are compared with values worked out by hand or with a plain pixel-by-pixel computation. Slots of
 * tile memory are shared between views, so a tile stays locked while one view still holds it.
 */
#include "BitmapTesting.h"

#include "engine/imagestore/ImageStoreSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using namespace Vantor;
using namespace BitmapTesting;

namespace {

class BitmapView : public CBitmapTest {};

// Writes an opaque pixel through the view and marks its tile dirty.
void PutOpaque(CMultiResolutionBitmapView& view, CIntPoint p)
{
    CTileNode* node = view.LockTileAt(p);
    MakePixel(view.GetPixelKind(), p.x, p.y, 1, node->GetPixelAddressUnchecked(p));
    node->MarkDirty();
}

// A held tile may be unchanged or modified, so both locked states count.
bool IsSlotLocked(ITileInfo* slot)
{
    return slot->GetState() == kSlotLockedClean || slot->GetState() == kSlotLockedDirty;
}

// The brute-force answer of FindVoidBoundary.
bool WalkForVoidBoundary(CMultiResolutionBitmapView& view, CIntPoint p, int32_t direction, CIntPoint& out,
                         int32_t sought, int32_t steps)
{
    // Directions 0 to 3 step down, up, left and right.
    static constexpr int32_t kSteps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    // The start pixel is itself examined and uses up one step, so 0 steps find nothing even when
    // the start would match.
    for (; steps > 0 && p.x >= 0 && p.y >= 0 && p.x < view.GetWidth() && p.y < view.GetHeight(); --steps) {
        if (IsVoidPixel(view.GetPixelAddress(p), view.GetPixelKind()) == (sought == 1)) {
            out = p;
            return true;
        }
        p = CIntPoint(p.x + kSteps[direction][0], p.y + kSteps[direction][1]);
    }
    // On failure the answer is the first position not examined: 100 steps right from x = 10 end at
    // 110, and a walk off a level 1100 wide ends at 1100.
    out = p;
    return false;
}

} // namespace

TEST_F(BitmapView, PixelAddressesExistOnlyInsideTheLevel)
{
    auto bitmap = Make(1100, 600, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    auto view = bitmap->CreateView(0, 4, 0);
    for (CIntPoint p : {CIntPoint(-1, 0), CIntPoint(1100, 0), CIntPoint(0, 600), CIntPoint(0, -1)}) {
        EXPECT_FALSE(view->GetPixelAddress(p)) << p.x << "," << p.y;
        EXPECT_FALSE(view->GetPixelAddressFast(p)) << p.x << "," << p.y;
    }
    uint8_t* last = view->GetPixelAddressFast(CIntPoint(1099, 599));
    ASSERT_TRUE(last);
    const CTileNode* node = view->GetHead();
    // Tiles are numbered row by row: 3 columns by 2 rows of 512, so the bottom right one is 1 x 3
    // + 2 = 5.
    EXPECT_EQ(node->index, 5);
    EXPECT_EQ(node->width, 1100 - 1024);
    EXPECT_EQ(node->height, 600 - 512);
    // Rows lie 512 pixels apart even though only 76 are valid in this tile, so the offset is (75 +
    // 87 x 512) x 4 = 178476 bytes.
    EXPECT_EQ(last, node->data + ((1099 - 1024) + (599 - 512) * 512) * 4);
    EXPECT_EQ(view->GetPixelAddressFast(CIntPoint(1024, 512)), node->data);
}

TEST_F(BitmapView, TheCacheKeepsTheMostRecentTilesLocked)
{
    auto bitmap = Make(1600, 1100, kPixelRGBA8); // 4 x 3 tiles
    ASSERT_TRUE(bitmap);
    auto single = bitmap->CreateView(0, 1, 0);
    ASSERT_EQ(single->GetCacheSize(), 1);
    ITileInfo* a = single->LockTileAt(CIntPoint(0, 0))->slot;
    ITileInfo* b = single->LockTileAt(CIntPoint(600, 0))->slot;
    EXPECT_FALSE(IsSlotLocked(a));
    EXPECT_TRUE(IsSlotLocked(b));
    EXPECT_EQ(single->LockTileAt(CIntPoint(1, 1))->slot, a); // still in tile memory
    EXPECT_FALSE(IsSlotLocked(b));
    EXPECT_EQ(single->GetLockedTileCount(), 1u);

    auto pair = bitmap->CreateView(0, 2, 0);
    ITileInfo* first = pair->LockTileAt(CIntPoint(0, 0))->slot;
    ITileInfo* second = pair->LockTileAt(CIntPoint(600, 0))->slot;
    // Using a cached tile again moves it to the front. Without this step the first tile would be
    // the oldest and would give way to the third instead of the second.
    pair->LockTileAt(CIntPoint(5, 5)); // the first is the most recent again
    pair->LockTileAt(CIntPoint(1200, 0));
    EXPECT_TRUE(IsSlotLocked(first));
    EXPECT_FALSE(IsSlotLocked(second));
    // Both views hold tile 0 at this point, single since its last lock, so its slot is unlocked
    // only after both are gone.
    single.Reset();
    pair.Reset();
    EXPECT_FALSE(IsSlotLocked(first));
}

TEST_F(BitmapView, VoidMapsDescribeBlocksOfTheTile)
{
    auto bitmap = Make(1100, 600, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    auto view = bitmap->CreateView(0, 6, 0);
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 512; x < 1100; ++x) PutOpaque(*view, CIntPoint(x, y)); // tiles 1 and 2
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) PutOpaque(*view, CIntPoint(x, y)); // block (0, 0) of tile 0
    PutOpaque(*view, CIntPoint(200, 300));                                     // one pixel of block (2, 1)

    // A map has two bits for each of 4 x 4 blocks of 128 pixels, row by row from the low end: 01
    // all void, 10 nothing void, 00 mixed, 11 no valid pixels. Pixel (200, 300) lies in block row
    // 2, column 1, which is block 9, so bits 18 and 19 of tile 0 are 00.
    auto map = [&](CIntPoint p) {
        const CTileNode* node = view->LockTileAt(p);
        return CMultiResolutionBitmapView::BuildTileVoidMap(*node, 512, 512);
    };
    EXPECT_EQ(map(CIntPoint(0, 599)), 0xFFFFFF55u);      // tile 3: 88 void rows, three empty block rows
    EXPECT_EQ(map(CIntPoint(600, 0)), 0xAAAAAAAAu);      // tile 1: nothing void
    EXPECT_EQ(map(CIntPoint(1099, 0)), 0xFEFEFEFEu);     // tile 2: 76 columns, three empty blocks a row
    EXPECT_EQ(map(CIntPoint(0, 0)), 0x55515556u);        // tile 0: block (0, 0) opaque, (2, 1) mixed
    EXPECT_EQ(map(CIntPoint(1099, 599)), 0xFFFFFFFDu);   // tile 5: 76 x 88 void pixels in one block
}

TEST_F(BitmapView, VoidBoundariesAreFoundAsByWalking)
{
    auto bitmap = Make(1100, 1300, kPixelGrey8); // 2 x 2 tiles of 724
    ASSERT_TRUE(bitmap);
    auto view = bitmap->CreateView(0, 4, 0);
    // Opaque where x < 800 and y < 900, with a void hole around (300, 300) and opaque dots beyond.
    for (int32_t y = 0; y < 900; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if (std::abs(x - 300) > 20 || std::abs(y - 300) > 20) PutOpaque(*view, CIntPoint(x, y));
    for (int32_t k = 0; k < 20; ++k) PutOpaque(*view, CIntPoint(900 + k * 9, 1000 + k * 13));

    int32_t x, y;
    // Row 50 passes above the hole, which covers 280 to 320 both ways, so the first void pixel to
    // the right is at 800.
    EXPECT_TRUE(view->FindVoidBoundary(10, 50, 3, x, y, 1, 5000));
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(800, 50));
    EXPECT_TRUE(view->FindVoidBoundary(1000, 50, 2, x, y, 0, 5000));
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(799, 50));
    EXPECT_TRUE(view->FindVoidBoundary(10, 1299, 1, x, y, 0, 5000));
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(10, 899));
    EXPECT_FALSE(view->FindVoidBoundary(10, 50, 3, x, y, 1, 100));
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(110, 50));
    EXPECT_TRUE(view->FindVoidBoundary(1000, 50, 3, x, y, 1, 5000)); // a void start is the answer
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(1000, 50));
    EXPECT_FALSE(view->FindVoidBoundary(1000, 50, 3, x, y, 1, 0));
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(1000, 50));
    EXPECT_FALSE(view->FindVoidBoundary(1000, 50, 3, x, y, 0, 5000)); // off the right edge
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(1100, 50));

    std::mt19937 random(5);
    int32_t found = 0;
    for (int i = 0; i < 400; ++i) {
        const CIntPoint start(int32_t(random() % 1100), int32_t(random() % 1300));
        const int32_t direction = int32_t(random() % 4), sought = int32_t(random() % 2);
        const int32_t steps = int32_t(random() % 1500);
        CIntPoint expected;
        const bool walked = WalkForVoidBoundary(*view, start, direction, expected, sought, steps);
        found += walked;
        // Position and result are both compared, so the place where a failed search stops is fixed
        // as well.
        ASSERT_EQ(view->FindVoidBoundary(start.x, start.y, direction, x, y, sought, steps), walked)
            << start.x << "," << start.y << " direction " << direction << " sought " << sought << " steps " << steps;
        ASSERT_EQ(CIntPoint(x, y), expected) << start.x << "," << start.y << " direction " << direction;
    }
    // Makes sure the random cases include enough successful searches; otherwise the comparison
    // could rest on failures alone.
    EXPECT_GT(found, 100);
}

TEST_F(BitmapView, VoidMapsAreForgottenWhenTilesAreWrittenOrRefilled)
{
    auto bitmap = Make(1100, 600, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    auto view = bitmap->CreateView(0, 6, 0);
    int32_t x, y;
    EXPECT_FALSE(view->FindVoidBoundary(0, 10, 3, x, y, 0, 2000)); // all void: maps computed
    EXPECT_EQ(bitmap->GetVoidMap(0), 0x55555555u);

    PutOpaque(*view, CIntPoint(700, 10));
    EXPECT_EQ(bitmap->GetVoidMap(1), kVoidMapUnknown);
    // The pixel lies in tile 1, which the search before had mapped as all void. A remembered map
    // would let the search pass over the whole tile and miss it.
    EXPECT_TRUE(view->FindVoidBoundary(0, 10, 3, x, y, 0, 2000));
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(700, 10));

    view.Reset();
    bitmap->FillVoid();
    for (int32_t i = 0; i < bitmap->GetTotalTileCount(); ++i) EXPECT_EQ(bitmap->GetVoidMap(i), kVoidMapUnknown);
    view = bitmap->CreateView(0, 6, 0);
    EXPECT_FALSE(view->FindVoidBoundary(0, 10, 3, x, y, 0, 2000));
}

TEST_F(BitmapView, FingerprintsFoldEveryRowOfTheLevel)
{
    auto tiny = Make(1, 1, kPixelGrey8);
    ASSERT_TRUE(tiny);
    auto view = tiny->CreateView(0, 1, 0);
    view->GetPixelAddress(CIntPoint(0, 0))[0] = 0x12;
    view->GetPixelAddress(CIntPoint(0, 0))[1] = 0xAB;
    // The grey goes to byte 0 and the alpha to byte 1 of the eight-byte fold; the other six bytes
    // stay zero.
    EXPECT_EQ(view->GetFingerprint(), "1x1,1,12AB000000000000");

    auto bitmap = Make(1100, 600, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 3);
    view = bitmap->CreateView(0, 2, 0);
    uint8_t accumulator[8] = {};
    uint8_t pixel[4];
    for (int32_t y = 0; y < 600; ++y) {
        size_t k = 0; // every row starts again at byte 0; a tile's row is one row
        for (int32_t x = 0; x < 1100; ++x, k += 4) {
            // 512 pixels of 4 bytes are 2048 bytes, a multiple of 8, so at this tile width the
            // restart does not shift any byte.
            if (x % 512 == 0) k = 0;
            MakePixel(kPixelRGBA8, x, y, 3, pixel);
            // Bytes are folded by exclusive or: even columns go to bytes 0 to 3, odd columns to
            // bytes 4 to 7.
            for (int b = 0; b < 4; ++b) accumulator[(k + b) % 8] ^= pixel[b];
        }
    }
    std::string expected = "1100x600,2,";
    for (uint8_t byte : accumulator) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", unsigned(byte));
        expected += hex;
    }
    // Set to another value first, so that the 2 read afterwards can only come from taking the
    // fingerprint.
    bitmap->SetLastDirection(3);
    EXPECT_EQ(view->GetFingerprint(), expected);
    EXPECT_EQ(bitmap->GetLastDirection(), 2);

    SetBitmapChecksumsEnabled(false);
    EXPECT_EQ(view->GetFingerprint(), "1100x600,2,DISABLED");
    // The switch is process-wide and must be on again for later tests; the check before it is an
    // EXPECT, so a mismatch there does not skip this line.
    SetBitmapChecksumsEnabled(true);
}
