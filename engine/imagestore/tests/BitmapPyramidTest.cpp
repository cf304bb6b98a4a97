/*
 * Checks that each upper level is the 2 x 2 reduction of the one below, whichever way the pyramid
 * comes about. Level 0 is painted first; then either BuildPyramid folds it in one go, or finished
 * tiles are handed over one by one with PropagateTile and folded when an upper level is first
 * read. The results are compared with a reduction computed here or with a second bitmap filled
 * alike. Other tests cover a tile folded twice, a build that fails for lack of disk space, and
 * several threads at work on one bitmap.
 */
#include "BitmapTesting.h"

#include "platform/fileio/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

using namespace Vantor;
using namespace BitmapTesting;

namespace {

// The pixels of a level, row after row.
std::vector<uint8_t> ReadLevel(CMultiResolutionBitmap& bitmap, int32_t n)
{
    // Reading line by line crosses a whole row of tiles for each line, so the view caches one tile
    // row.
    auto view = bitmap.CreateView(n, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    const size_t bytes = size_t(bitmap.GetBytesPerPixel());
    std::vector<uint8_t> pixels(size_t(view->GetWidth()) * size_t(view->GetHeight()) * bytes);
    uint8_t* out = pixels.data();
    for (int32_t y = 0; y < view->GetHeight(); ++y)
        for (int32_t x = 0; x < view->GetWidth(); ++x, out += bytes)
            std::memcpy(out, view->GetPixelAddressFast(CIntPoint(x, y)), bytes);
    return pixels;
}

// The 2 x 2 reduction of a level of opaque pixels whose sides are even: each channel the rounded
// mean of its four source values.
template <class T>
std::vector<uint8_t> Reduce(const std::vector<uint8_t>& source, int32_t width, int32_t height, int32_t values)
{
    const auto* s = reinterpret_cast<const T*>(source.data());
    // Both sides are even, so the result has exactly a quarter of the bytes.
    std::vector<uint8_t> result(source.size() / 4);
    auto* r = reinterpret_cast<T*>(result.data());
    const int32_t w = width / 2, h = height / 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < values; ++c) {
                // Widened to 32 bits, since four 16-bit values and the rounding term can reach
                // 262142.
                auto at = [&](int32_t sx, int32_t sy) { return uint32_t(s[(size_t(sy) * width + sx) * values + c]); };
                // Adding 2 before the shift rounds halves up: 1, 2, 2 and 1 sum to 6, and 8 >> 2
                // gives 2 for a mean of 1.5.
                r[(size_t(y) * w + x) * values + c] =
                    T((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) >> 2);
            }
    return result;
}

class BitmapPyramid : public CBitmapTest {};

} // namespace

// 1464 x 800 halves evenly down to the last level for every kind; the pyramid goes through a
// budget smaller than its tiles.
TEST_F(BitmapPyramid, EveryLevelIsTheReductionOfTheOneBelow)
{
    MakeManager(6);
    for (PixelKind kind : kStoredKinds) {
        auto bitmap = Make(1464, 800, kind);
        ASSERT_TRUE(bitmap);
        ASSERT_GE(bitmap->GetLevelCount(), 3);
        FillLevel0(*bitmap, 1);
        CError errors;
        ASSERT_TRUE(bitmap->BuildPyramid(nullptr, errors));
        EXPECT_TRUE(bitmap->IsBuilt());
        // Grey kinds hold two values per pixel, the others four; each value is reduced by itself.
        const int32_t values = IsGrayPixelKind(kind) ? 2 : 4;
        const bool wide = kind == kPixelGrey16 || kind == kPixelRGBA16;
        std::vector<uint8_t> below = ReadLevel(*bitmap, 0);
        for (int32_t n = 1; n < bitmap->GetLevelCount(); ++n) {
            const CBitmapLevel& previous = bitmap->GetLevel(n - 1);
            // Reduce would drop the last column or row of an odd side. RGBA16 ends at 183 x 100,
            // but that level is never a source.
            ASSERT_EQ(previous.width % 2 + previous.height % 2, 0);
            const std::vector<uint8_t> expected = wide ? Reduce<uint16_t>(below, previous.width, previous.height, values)
                                                       : Reduce<uint8_t>(below, previous.width, previous.height, values);
            // The next level is checked against the stored pixels, not the expected ones, so an
            // error is reported at the level where it arises.
            below = ReadLevel(*bitmap, n);
            EXPECT_TRUE(below == expected) << "kind " << kind << ", level " << n;
        }
    }
}

TEST_F(BitmapPyramid, FoldingAsTilesFinishGivesTheBuiltPyramid)
{
    MakeManager(6);
    auto folded = Make(1100, 1300, kPixelRGBA8); // levels of 3 x 3, 2 x 2 and 1 tiles
    auto built = Make(1100, 1300, kPixelRGBA8);
    ASSERT_TRUE(folded && built);
    ASSERT_EQ(folded->GetLevelCount(), 3);
    FillLevel0(*folded, 1, true);
    // Covers the 9 tiles of level 0 and the 4 of level 1: a parent whose children have all been
    // handed over counts as propagated too.
    for (int32_t i = 0; i < folded->GetLevel(1).endTile; ++i) EXPECT_TRUE(folded->IsPropagated(i)) << i;
    // The top tile has no parent to fold into, so it never gets the mark.
    EXPECT_FALSE(folded->IsPropagated(folded->GetLevel(2).firstTile));
    EXPECT_FALSE(LevelIsVoid(*folded, 2));

    FillLevel0(*built, 1);
    CError errors;
    ASSERT_TRUE(built->BuildPyramid(nullptr, errors));
    EXPECT_TRUE(folded->IsEqual(*built));
}

TEST_F(BitmapPyramid, AParentFoldsWithItsLastChildAndATileFoldsOnce)
{
    MakeManager(6);
    auto bitmap = Make(1100, 600, kPixelRGBA8); // levels of 3 x 2, 2 x 1 and 1 tiles
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 1);
    // Row first, then column: level 1 starts at tile 6, so this is tile 7.
    const int32_t parent = bitmap->GetLevel(1).GetTileIndex(0, 1);
    CTileAccess tile;

    // Tiles 2 and 5 (the last column) are the only children of their parent: columns 3 do not exist.
    bitmap->LockTile(2, tile, true);
    bitmap->PropagateTile(0, tile.slot, nullptr);
    // One of its two children is still missing, so the parent must not pass anything on yet.
    EXPECT_FALSE(bitmap->IsPropagated(parent));
    EXPECT_TRUE(LevelIsVoid(*bitmap, 2));
    bitmap->LockTile(5, tile, true);
    bitmap->PropagateTile(0, tile.slot, nullptr);
    // The last child completes the parent, which goes on into the top tile at once, although the
    // left four tiles of level 0 were never handed over.
    EXPECT_TRUE(bitmap->IsPropagated(parent));
    EXPECT_FALSE(LevelIsVoid(*bitmap, 2));

    // A second fold of a changed child leaves its parent as it was.
    const std::vector<uint8_t> before = ReadLevel(*bitmap, 1);
    bitmap->LockTile(5, tile, true);
    // Were the tile folded again, these zeros would show in its part of the parent and the
    // comparison below would fail.
    for (int32_t y = tile.top; y < tile.bottom; ++y) std::memset(tile.GetRow(y), 0, size_t(tile.rowLength) * 4);
    tile.MarkDirty();
    bitmap->PropagateTile(0, tile.slot, nullptr);
    tile.Clear();
    EXPECT_TRUE(ReadLevel(*bitmap, 1) == before);
}

TEST_F(BitmapPyramid, BuildingALevelZeroOnlyBitmapKeepsAPyramidFromThen)
{
    MakeManager(6);
    auto bitmap = Make(1100, 600, kPixelRGBA8, CMultiResolutionBitmap::kLevel0Only);
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 1);
    CError errors;
    {
        // Only reserving file space fails, with ENOSPC; other operations go through. The fault
        // lasts until the end of this block, so the build after it can succeed.
        Platform::CFileFaultInjection full([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Reserve ? ENOSPC : 0};
        });
        EXPECT_FALSE(bitmap->BuildPyramid(nullptr, errors));
        EXPECT_EQ(errors.GetErrorId(), 10043);
        // A failed build leaves the bitmap as a level 0 one, and its pixels need no refilling
        // before the next try.
        EXPECT_FALSE(bitmap->KeepsPyramid());
        EXPECT_FALSE(bitmap->IsBuilt());
    }
    EXPECT_TRUE(bitmap->BuildPyramid(nullptr, errors));
    EXPECT_TRUE(bitmap->KeepsPyramid());
    EXPECT_TRUE(bitmap->IsBuilt());
    EXPECT_TRUE(bitmap->CreateView(2, 1, 0));
    EXPECT_FALSE(LevelIsVoid(*bitmap, 2));
    // An unchanged direction is the sign that no further pass over the tiles took place.
    const int32_t direction = bitmap->GetLastDirection();
    EXPECT_TRUE(bitmap->BuildPyramid(nullptr, errors)); // at once: nothing is visited
    EXPECT_EQ(bitmap->GetLastDirection(), direction);
}

// Handing tiles over touches no tile above level 0 (a load followed by a save never builds the
// pyramid); the first look at an upper level folds them.
TEST_F(BitmapPyramid, UpperLevelsAreBuiltWhenFirstAskedFor)
{
    MakeManager(16);
    auto folded = Make(1100, 1300, kPixelRGBA8);
    auto built = Make(1100, 1300, kPixelRGBA8);
    ASSERT_TRUE(folded && built);
    FillLevel0(*folded, 1, true);
    CBitmapTileStore& store = folded->GetTileStore();
    // This must come before LevelIsVoid, which reads an upper level and so sets off the folding.
    for (int32_t i = folded->GetLevel(0).endTile; i < folded->GetTotalTileCount(); ++i) {
        CTileLockReference held;
        EXPECT_EQ(store.FindTile(i, held), nullptr) << i;
    }
    EXPECT_TRUE(folded->IsPropagated(0));
    EXPECT_FALSE(LevelIsVoid(*folded, 2));

    FillLevel0(*built, 1);
    CError errors;
    ASSERT_TRUE(built->BuildPyramid(nullptr, errors));
    EXPECT_TRUE(folded->IsEqual(*built));
}

// Threads finishing tiles of one bitmap while another reads its upper levels give the pyramid of
// one thread.
TEST_F(BitmapPyramid, TilesHandedOverFromSeveralThreadsFoldAsFromOne)
{
    MakeManager(24);
    auto shared = Make(2600, 2100, kPixelGrey8); // levels of 4 x 3, 2 x 2 and 1 tiles
    auto single = Make(2600, 2100, kPixelGrey8);
    ASSERT_TRUE(shared && single);
    ASSERT_EQ(shared->GetLevelCount(), 3);
    // The shared bitmap is painted without handing over, which is left to the threads; the single
    // one is handed over here by one thread.
    FillLevel0(*shared, 2);
    FillLevel0(*single, 2, true);

    const int32_t tiles = shared->GetLevel(0).endTile;
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int32_t id = 0; id < 3; ++id)
        threads.emplace_back([&, id] {
            try {
                CTileAccess tile;
                // Taking every third tile splits siblings between threads: tiles 0, 1, 4 and 5
                // share a parent and fall to threads 0, 1, 1 and 2, so that parent is completed
                // across threads.
                for (int32_t i = id; i < tiles; i += 3) {
                    shared->LockTile(i, tile, true);
                    shared->PropagateTile(0, tile.slot, nullptr);
                }
            } catch (...) {
                failed = true;
            }
        });
    threads.emplace_back([&] {
        try {
            CTileAccess tile;
            // Goes round the four tiles of level 1 five times, possibly before their children have
            // been handed over; such early reads must not spoil the final pyramid.
            for (int round = 0; round < 20; ++round) shared->LockTile(shared->GetLevel(1).firstTile + round % 4, tile, true);
        } catch (...) {
            failed = true;
        }
    });
    // All threads must have ended before the bitmaps are compared, or the pixels could still be
    // changing.
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(failed.load());
    EXPECT_TRUE(shared->IsEqual(*single));
    for (int32_t i = 0; i < shared->GetLevel(1).endTile; ++i) EXPECT_TRUE(shared->IsPropagated(i)) << i;
}
