/*
 * Checks the arithmetic that lays a bitmap out in tiles, from the choice of tile size and the
 * table of levels to page and file sizes, tile lookups and traversal orders. The plain tests call
 * static functions or use levels written out by hand, so they need no bitmap. The fixture tests
 * make bitmaps and check what views, flags and pass directions derive from such tables. Tiles are
 * numbered through all levels in one sequence, and the lookups, orders and views here rest on that
 * numbering.
 */
#include "BitmapTesting.h"

#include "engine/foundation/files/File.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;
using namespace BitmapTesting;

namespace {

using CLevel = CMultiResolutionBitmap::CLevel;

// The tile size is chosen once, from level 0, and serves every level, so a level smaller than a
// tile still lists the full tile size.
std::vector<CLevel> Levels(PixelKind kind, int32_t width, int32_t height)
{
    return CMultiResolutionBitmap::BuildLevelTable(CMultiResolutionBitmap::ChooseTileSize(kind, width, height), width,
                                                   height);
}

} // namespace

TEST(BitmapGeometry, TileSizesAndLevelTables)
{
    // tile width, tile height, level width, level height, across, down, first, end
    const struct {
        // A bitmap of few pixels gets a single tile even where one side exceeds the usual tile:
        // 513 x 1 gives one tile of 516 x 4, while 513 x 512 is split in two. An empty bitmap
        // counts as one pixel.
        PixelKind kind;
        int32_t width, height;
        // Halved sides round up, as 513 to 257, and levels follow until one tile holds the whole.
        // Grey8 at 5000 x 3000 has 35, 12, 4 and 1 tiles, so the levels end at 35, 47, 51 and 52,
        // each starting where the one before ended.
        std::vector<CLevel> levels;
    } cases[] = {
        {kPixelRGBA8, 1000, 700, {{512, 512, 1000, 700, 2, 2, 0, 4}, {512, 512, 500, 350, 1, 1, 4, 5}}},
        {kPixelGrey8, 5000, 3000,
         {{724, 724, 5000, 3000, 7, 5, 0, 35}, {724, 724, 2500, 1500, 4, 3, 35, 47},
          {724, 724, 1250, 750, 2, 2, 47, 51}, {724, 724, 625, 375, 1, 1, 51, 52}}},
        {kPixelRGBA8, 400, 300, {{400, 300, 400, 300, 1, 1, 0, 1}}},
        {kPixelRGBA8, 513, 1, {{516, 4, 513, 1, 1, 1, 0, 1}}},
        {kPixelGrey16, 513, 512, {{512, 512, 513, 512, 2, 1, 0, 2}, {512, 512, 257, 256, 1, 1, 2, 3}}},
        {kPixelRGBA16, 361, 1, {{364, 4, 361, 1, 1, 1, 0, 1}}},
        {kPixelRGBA16, 361, 400, {{360, 360, 361, 400, 2, 2, 0, 4}, {360, 360, 181, 200, 1, 1, 4, 5}}},
        {kPixelRGBA8, 0, 0, {{1, 1, 1, 1, 1, 1, 0, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Levels(c.kind, c.width, c.height), c.levels) << c.kind << " " << c.width;
}

TEST(BitmapGeometry, TileBytesFillWholePagesAndFilesHoldAtMostOneGibibyte)
{
    ASSERT_EQ(GetSystemPageSize(), 4096u) << "the figures below assume 4096-byte pages";
    // 724 x 724 pixels of 2 bytes are 1048352 bytes, rounded up to 256 pages; 512 x 512 of 4 bytes
    // fill them exactly.
    for (PixelKind kind : {kPixelGrey8, kPixelRGBA8, kPixelGrey16})
        EXPECT_EQ(CMultiResolutionBitmap::GetTileBytes(GetDefaultTileSize(kind), kind), 1048576u);
    // 360 x 360 x 8 is 1036800 bytes, a little over 253 pages, hence 254.
    const uint32_t wide = CMultiResolutionBitmap::GetTileBytes(GetDefaultTileSize(kPixelRGBA16), kPixelRGBA16);
    EXPECT_EQ(wide, 254u * 4096);
    EXPECT_EQ(CMultiResolutionBitmap::GetTileBytes(CIntPoint(400, 300), kPixelRGBA8), 118u * 4096);

    const uint32_t perFile = uint32_t(CBitmapTileStore::kMaximumFileBytes / wide);
    EXPECT_EQ(perFile, 1032u);
    // One tile more than a file holds opens a second file with that tile alone.
    EXPECT_EQ(CBitmapTileStore::GetFileCount(1033, perFile), 2u);
    EXPECT_EQ(CBitmapTileStore::GetTilesInFile(1033, perFile, 0), 1032u);
    EXPECT_EQ(CBitmapTileStore::GetTilesInFile(1033, perFile, 1), 1u);
    // An exactly full file must not bring an empty one after it.
    EXPECT_EQ(CBitmapTileStore::GetFileCount(1024, 1024), 1u);
    EXPECT_EQ(CBitmapTileStore::GetTilesInFile(1024, 1024, 0), 1024u);
    EXPECT_EQ(CBitmapTileStore::GetFileCount(0, 1024), 0u);
}

TEST(BitmapGeometry, TileLookupsGiveNoTileOutsideTheGrid)
{
    const CLevel level{512, 512, 1000, 700, 2, 2, 4, 8};
    // First tile 4, plus one row of two tiles, plus one column.
    EXPECT_EQ(level.GetTileIndex(1, 1), 7);
    EXPECT_EQ(level.GetTileIndex(2, 0), kNoTile);
    EXPECT_EQ(level.GetTileIndex(0, -1), kNoTile);
    EXPECT_EQ(level.GetTileIndexAt(CIntPoint(999, 699)), 7);
    // Integer division takes -1 / 512 to 0, so dividing alone would find tile 4 here; negative
    // coordinates need their own check.
    EXPECT_EQ(level.GetTileIndexAt(CIntPoint(-1, 0)), kNoTile);
    EXPECT_EQ(level.GetTileIndexAt(CIntPoint(1024, 0)), kNoTile);

    CIntPoint topLeft, bottomRight;
    EXPECT_EQ(level.GetTileBounds(1, 1, topLeft, bottomRight), 7);
    EXPECT_EQ(topLeft, CIntPoint(512, 512));
    EXPECT_EQ(bottomRight, CIntPoint(1000, 700)); // clipped to the level
    CIntPoint a, b;
    EXPECT_EQ(level.GetTileBoundsAt(CIntPoint(600, 513), a, b), 7);
    EXPECT_EQ(a, topLeft);
    EXPECT_EQ(b, bottomRight);
    EXPECT_EQ(level.GetTileBoundsOf(7, a, b), 7);
    EXPECT_EQ(a, topLeft);
    // 8 is the end of the level, one past its last tile.
    EXPECT_EQ(level.GetTileBoundsOf(8, a, b), kNoTile);
}

TEST(BitmapGeometry, TraversalOrdersVisitEveryTileOnceAndReverseInPairs)
{
    const CLevel level{512, 512, 1500, 1000, 3, 2, 10, 16};
    auto sequence = [&](int32_t direction) {
        std::vector<int32_t> tiles;
        for (CTileTraversalOrder order(direction, level); !order.IsAtEnd(); order.Next()) tiles.push_back(order.GetTile());
        return tiles;
    };
    // Direction 3 goes row by row and 2 is its exact reverse; 0 takes columns from the right, each
    // downwards, and 1 is the reverse of that.
    EXPECT_EQ(sequence(3), (std::vector<int32_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(sequence(2), (std::vector<int32_t>{15, 14, 13, 12, 11, 10}));
    EXPECT_EQ(sequence(0), (std::vector<int32_t>{12, 15, 11, 14, 10, 13}));
    EXPECT_EQ(sequence(1), (std::vector<int32_t>{13, 10, 14, 11, 15, 12}));
    const CTileTraversalOrder order(3, level);
    EXPECT_EQ(order.GetTile(6), kNoTile);
    EXPECT_EQ(order.GetTile(-1), kNoTile);
}

class BitmapGeometryOfBitmaps : public CBitmapTest {};

TEST_F(BitmapGeometryOfBitmaps, ViewCacheSizesAndLevelsForScales)
{
    auto bitmap = Make(5000, 3000, kPixelGrey8); // levels of 7 x 5, 4 x 3, 2 x 2 and 1 tile
    ASSERT_TRUE(bitmap);
    const struct { int32_t level, cache, flags, expectedCache, expectedFlags; } views[] = {
        {0, 0xFFFF, 1, 9, 1}, {0, 0xFFFF, 0, 7, 0}, {0, 100, 0, 35, 0}, {0, 0, 0, 1, 0},
        {1, 0xFFFF, 0, 4, 16}, {2, 1, 0, 4, 16}, {3, 9, 1, 1, 17},
    };
    // At level 0 the request 0xFFFF gives one row of 7 tiles, and flag 1 adds two; 100 is cut to
    // the level's 35 tiles and 0 raised to 1. Above level 0 the view's flags gain 16.
    for (const auto& v : views) {
        auto view = bitmap->CreateView(v.level, v.cache, v.flags);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetCacheSize(), v.expectedCache) << v.level << " " << v.cache;
        EXPECT_EQ(view->GetFlags(), v.expectedFlags);
        EXPECT_DOUBLE_EQ(view->GetScale(), 1.0 / (1 << v.level));
    }
    EXPECT_FALSE(bitmap->CreateView(4, 1, 0));
    EXPECT_FALSE(bitmap->CreateView(-1, 1, 0));

    const struct { double scale; int32_t level; } scales[] = {{1.0, 0}, {0.75, 0}, {0.5, 1}, {0.3, 1}, {0.25, 2}, {0.01, 3}};
    // The level chosen is the coarsest that is still no coarser than the scale: 0.3 takes level 1
    // at 0.5, and 0.01 stops at the last level.
    for (const auto& s : scales) EXPECT_EQ(bitmap->GetLevelForScale(s.scale), s.level) << s.scale;
}

TEST_F(BitmapGeometryOfBitmaps, LevelZeroOnlyBitmapsOfferNoPyramid)
{
    auto single = Make(400, 300, kPixelRGBA8);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetFlags() & CMultiResolutionBitmap::kLevel0Only, 1); // set for a single tile
    EXPECT_EQ(single->GetTileSize(), CIntPoint(400, 300));
    EXPECT_EQ(single->GetLevelCount(), 1);

    auto flagged = Make(2000, 1500, kPixelRGBA8, CMultiResolutionBitmap::kLevel0Only);
    ASSERT_TRUE(flagged);
    // The level table is still there in full; only access to its upper levels is refused.
    EXPECT_GT(flagged->GetLevelCount(), 1);
    EXPECT_FALSE(flagged->CreateView(1, 4, 0));
    EXPECT_TRUE(flagged->CreateView(0, 4, 0));
    EXPECT_EQ(flagged->GetLevelForScale(0.1), 0);
}

TEST_F(BitmapGeometryOfBitmaps, PassesAlternateTheirDirection)
{
    auto bitmap = Make(600, 600, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    const int32_t next[][2] = {{2, 3}, {3, 2}, {1, 0}, {0, 1}, {7, 2}};
    for (const auto& n : next) {
        bitmap->SetLastDirection(n[0]);
        // Each direction is answered by its reverse, so a pass starts with the tiles the last one
        // ended on. 7, outside the four directions, is answered like 3.
        EXPECT_EQ(bitmap->GetNextTraversalDirection(), n[1]) << n[0];
    }
}
