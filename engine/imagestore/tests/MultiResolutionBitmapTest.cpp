/*
 * Exercises a tiled bitmap and its tile store: which sizes and kinds are accepted, and how tiles
 * move between a few memory slots and a scratch file. Most tests write a pattern over level 0,
 * force the tiles out of memory, and compare every pixel after the tiles have been read back.
 * Small managers, often of 4 slots for 6 tiles, make this traffic happen by itself, while injected
 * file faults stand in for full or broken disks. A tile can leave memory only when nobody holds
 * it, so tests clear their tile access before pushing tiles out. Limits and the default manager
 * are process-wide and are restored after tests that change them.
 */
#include "BitmapTesting.h"

#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/TileManagerExceptions.h"
#include "platform/fileio/FileFaults.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Vantor;
using namespace BitmapTesting;

namespace {

// A size of about 2.5 x 1.5 default tiles of the kind: 3 x 2 tiles of level 0, the last column and
// row partly filled.
CIntPoint OddSize(PixelKind kind)
{
    // For an edge of 512 this gives 1281 x 771: the last column of tiles is 257 pixels wide and
    // the last row 259 high.
    const int32_t e = int32_t(GetDefaultTileEdge(kind));
    return {2 * e + e / 2 + 1, e + e / 2 + 3};
}

// Waits until the saving thread has written every tile of the bitmap and no slot holds one.
bool PushOutOfMemory(CMultiResolutionBitmap& bitmap)
{
    // Gives up after 1000 rounds of 5 ms, about five seconds. A tile that the caller still holds
    // cannot be dropped, so the result is then false.
    for (int i = 0; i < 1000; ++i) {
        if (bitmap.GetTileStore().DropCleanTiles() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Restores the process-wide size limits and default manager at the end of a test.
class CSettingsRestorer {
public:
    CSettingsRestorer() : m_limits(GetBitmapSizeLimits()), m_manager(GetDefaultTileMemoryManager()) {}
    // Restores in the destructor, so that a failed ASSERT, which returns from the test early,
    // cannot leave changed settings to later tests.
    ~CSettingsRestorer()
    {
        SetBitmapSizeLimits(m_limits);
        SetDefaultTileMemoryManager(m_manager);
    }

private:
    SBitmapSizeLimits m_limits;
    // Holds a reference, so the former default manager stays alive while a test puts another one,
    // or none, in its place.
    CSmartPtr<CTileMemoryManager> m_manager;
};

class MultiResolutionBitmap : public CBitmapTest {};

} // namespace

TEST_F(MultiResolutionBitmap, SizeLimitsAreRefusedWithTheirMessages)
{
    CSettingsRestorer restore;
    EXPECT_EQ(SBitmapSizeLimits().maximumPixelCount, 10000000000ull);
    EXPECT_EQ(SBitmapSizeLimits().maximumWidth, 100000u);
    EXPECT_EQ(SBitmapSizeLimits().maximumHeight, 100000u);
    MakeManager(4);
    // The first case breaks both the pixel limit, with 10000100000 pixels, and the height limit,
    // and must report the pixel count. The second has only 1000010 pixels and fails on its width.
    // A negative width is reported as a width error too.
    const struct { int32_t width, height; int32_t message; const char* text; } cases[] = {
        {100000, 100001, 10212, "10000000000"}, {100001, 10, 10213, "100000"}, {-5, 10, 10213, "100000"},
    };
    for (const auto& c : cases) {
        CError errors;
        EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(c.width, c.height), kPixelRGBA8, 0, manager, errors));
        EXPECT_EQ(errors.GetErrorId(), c.message) << c.width << " x " << c.height;
        EXPECT_NE(std::string(errors.GetErrorText()).find(c.text), std::string::npos) << errors.GetErrorText();
    }

    // The largest image passes the limits: only its scratch space is then asked for.
    {
        // Failing the reservation shows that the size passed the limits without really asking for
        // the 40 GB that level 0 alone would take.
        Platform::CFileFaultInjection full([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Reserve ? ENOSPC : 0};
        });
        CError errors;
        EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(100000, 100000), kPixelRGBA8, 0, manager, errors));
        EXPECT_EQ(errors.GetErrorId(), 10043);
    }

    SetBitmapSizeLimits({1000000, 1000, 1000});
    // Shared by the three calls below: the successful one adds nothing and each refusal appends
    // its message, so the entries stand in the order of the calls.
    CError errors;
    // The limits are inclusive: 1000 x 1000 is exactly the allowed million pixels.
    EXPECT_TRUE(CMultiResolutionBitmap::Create(CIntPoint(1000, 1000), kPixelRGBA8, 0, manager, errors));
    EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(1000, 1001), kPixelRGBA8, 0, manager, errors));
    EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(1001, 10), kPixelRGBA8, 0, manager, errors));
    ASSERT_EQ(errors.GetErrorCount(), 2u);
    EXPECT_EQ(errors.GetErrorIdAt(0), 10212);
    EXPECT_EQ(errors.GetErrorIdAt(1), 10213);
    EXPECT_NE(std::string(errors.GetErrorText(1)).find("1000"), std::string::npos);
}

TEST_F(MultiResolutionBitmap, ScratchSpaceFailuresAreReported)
{
    MakeManager(4);
    // A full disk and a bad descriptor have messages of their own. Other errors carry id 0 and the
    // text of the system.
    const struct { int error; int32_t message; } cases[] = {{ENOSPC, 10043}, {EBADF, 10182}, {EIO, 0}};
    for (const auto& c : cases) {
        Platform::CFileFaultInjection fault([&](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Reserve ? c.error : 0};
        });
        CError errors;
        EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(1000, 700), kPixelRGBA8, 0, manager, errors));
        // An id of 0 is a valid outcome here, so it takes this check to tell a recorded error from
        // none at all.
        ASSERT_TRUE(errors.HasErrors());
        EXPECT_EQ(errors.GetErrorId(), c.message) << c.error;
        if (c.message == 0) {
            EXPECT_EQ(std::string(errors.GetErrorText()), GetSystemErrorText(EIO));
        }
    }
}

TEST_F(MultiResolutionBitmap, KindsWithoutStoredPixelsAndMissingManagersAreRefused)
{
    CSettingsRestorer restore;
    MakeManager(4);
    CError errors;
    EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(10, 10), kPixelRGBAFloat8, 0, manager, errors));
    // An unsupported kind is refused silently, with only the empty pointer to show it, while a
    // missing manager also records an error.
    EXPECT_FALSE(errors.HasErrors());

    SetDefaultTileMemoryManager(nullptr);
    EXPECT_FALSE(CMultiResolutionBitmap::Create(CIntPoint(10, 10), kPixelRGBA8, 0, nullptr, errors));
    EXPECT_TRUE(errors.HasErrors());
    SetDefaultTileMemoryManager(manager);
    // A null manager means the default one, so the call refused above succeeds once a default is
    // set.
    EXPECT_TRUE(CMultiResolutionBitmap::Create(CIntPoint(10, 10), kPixelRGBA8, 0, nullptr, errors));
}

TEST_F(MultiResolutionBitmap, FreshBitmapsReadVoidWithoutTouchingTheDisk)
{
    MakeManager(4);
    const CIntPoint size = OddSize(kPixelRGBA8);
    auto bitmap = Make(size.x, size.y, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    const int32_t tiles = bitmap->GetTotalTileCount();
    CTileAccess tile;
    // With false as last argument a tile is only looked up, not brought in. On a fresh bitmap
    // nothing is in memory, so each lookup must come back empty.
    for (int32_t i = 0; i < tiles; ++i) EXPECT_FALSE(bitmap->LockTile(i, tile, false)) << i;
    // Valid indices run from 0 to the tile count minus 1 over all levels; those just outside are
    // refused even when the tile may be brought in.
    EXPECT_FALSE(bitmap->LockTile(tiles, tile, true));
    EXPECT_FALSE(bitmap->LockTile(-1, tile, true));
    for (int32_t n = 0; n < bitmap->GetLevelCount(); ++n) EXPECT_TRUE(LevelIsVoid(*bitmap, n)) << n;
    tile.Clear();
    EXPECT_TRUE(PushOutOfMemory(*bitmap));
    // The tiles were never modified, so giving up their slots must not have cost a write.
    for (int32_t i = 0; i < tiles; ++i) EXPECT_FALSE(bitmap->GetTileStore().IsWritten(i)) << i;
}

// A writer that fills every valid pixel gets new tiles without void pixels in them first, void
// beyond them; a tile given up half written comes back with what it had.
TEST_F(MultiResolutionBitmap, TilesLockedToOverwriteAreNotFilledFirstButKeepWhatTheyHad)
{
    MakeManager(4);
    const CIntPoint size = OddSize(kPixelRGBA8);
    {
        // Its generation 3 pixels remain in the slots when it goes at the end of the block. If the
        // next bitmap failed to clear the part beyond its valid pixels, they would show up there.
        auto used = Make(size.x, size.y, kPixelRGBA8); // leaves its pixels in the slots it gives back
        FillLevel0(*used, 3);
    }
    auto bitmap = Make(size.x, size.y, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    CBitmapTileStore& store = bitmap->GetTileStore();
    const CBitmapLevel& level = bitmap->GetLevel(0);
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        ASSERT_TRUE(bitmap->LockTileToOverwrite(index, tile));
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x)
                MakePixel(kPixelRGBA8, x, y, 1, tile.GetPixelAddressUnchecked(CIntPoint(x, y)));
        tile.MarkDirty();
    }
    tile.Clear();
    // All six tiles were new and locked to overwrite, so none may have been filled with void over
    // its valid pixels.
    EXPECT_EQ(store.GetVoidFills(), 0u);
    EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0);
    EXPECT_TRUE(OutsideIsVoid(*bitmap));

    // Half of tile 0 written, the tile pushed out, then locked to overwrite again: it is read back.
    ASSERT_TRUE(PushOutOfMemory(*bitmap));
    // Taken after the tiles were pushed out, so the next lock has to add exactly one read.
    const uint64_t reads = store.GetTileReads();
    ASSERT_TRUE(bitmap->LockTileToOverwrite(0, tile));
    EXPECT_EQ(store.GetTileReads(), reads + 1);
    uint8_t expected[4];
    MakePixel(kPixelRGBA8, 5, 7, 1, expected);
    EXPECT_EQ(std::memcmp(tile.GetPixelAddress(CIntPoint(5, 7)), expected, 4), 0);
    tile.Clear();
    // Tiles locked the ordinary way still arrive void.
    auto fresh = Make(size.x, size.y, kPixelRGBA8);
    EXPECT_TRUE(LevelIsVoid(*fresh, 0));
    EXPECT_EQ(fresh->GetTileStore().GetVoidFills(), uint64_t(level.GetTileCount()));
}

// Tiles of 3 x 2 per kind (9 with the pyramid) through 4 slots: every tile leaves memory and
// comes back from its scratch file.
TEST_F(MultiResolutionBitmap, EveryKindReadsBackBitExactBeyondTheBudget)
{
    MakeManager(4);
    // Memory to spare (scratch files through the page cache) and none (past it).
    for (const uint64_t memory : {uint64_t(1) << 40, uint64_t(0)}) {
        // Declared outside the loop over the kinds, so each bitmap is released before the figures
        // are reset.
        CScratchFiguresScope figures({memory, memory});
        for (PixelKind kind : kStoredKinds) {
            const CIntPoint size = OddSize(kind);
            auto bitmap = Make(size.x, size.y, kind);
            ASSERT_TRUE(bitmap);
            ASSERT_EQ(bitmap->GetLevel(0).GetTileCount(), 6);
            FillLevel0(*bitmap, 1);
            EXPECT_EQ(bitmap->GetTileStore().IsScratchBuffered(), memory != 0) << kind;
            EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0) << kind << ' ' << memory;
            EXPECT_EQ(bitmap->GetTileStore().GetWriteFailures(), 0u);
            EXPECT_LE(bitmap->GetTileStore().GetHeldCount(), 4u);
        }
    }
}

TEST_F(MultiResolutionBitmap, ModifiedTilesComeBackModifiedAndFillVoidClearsEverything)
{
    MakeManager(4);
    const CIntPoint size = OddSize(kPixelGrey16);
    auto bitmap = Make(size.x, size.y, kPixelGrey16);
    ASSERT_TRUE(bitmap);
    // Folding into the pyramid as well gives the upper levels content and sets the propagated
    // marks, so that FillVoid has something to clear there.
    FillLevel0(*bitmap, 1, true);
    ASSERT_TRUE(PushOutOfMemory(*bitmap));
    EXPECT_TRUE(bitmap->GetTileStore().IsWritten(0));

    CTileAccess tile;
    bitmap->LockTile(0, tile, true);
    uint8_t expected[4];
    MakePixel(kPixelGrey16, 5, 7, 1, expected);
    EXPECT_EQ(std::memcmp(tile.GetPixelAddress(CIntPoint(5, 7)), expected, 4), 0);
    MakePixel(kPixelGrey16, 5, 7, 2, expected);
    std::memcpy(tile.GetPixelAddress(CIntPoint(5, 7)), expected, 4);
    // Without the mark the tile would count as unchanged and be dropped without being written, and
    // the generation 2 pixel would be lost.
    tile.MarkDirty();
    tile.Clear();
    ASSERT_TRUE(PushOutOfMemory(*bitmap));
    bitmap->LockTile(0, tile, true);
    EXPECT_EQ(std::memcmp(tile.GetPixelAddress(CIntPoint(5, 7)), expected, 4), 0);

    // One tile stays locked (and dirty) through FillVoid, the others are on disk.
    tile.MarkDirty();
    bitmap->FillVoid();
    // The tile is still held under the same access, so FillVoid must have cleared the pixels in
    // memory and not just forgotten the file contents.
    EXPECT_TRUE(IsVoidPixel(tile.GetPixelAddress(CIntPoint(5, 7)), kPixelGrey16));
    tile.Clear();
    for (int32_t n = 0; n < bitmap->GetLevelCount(); ++n) EXPECT_TRUE(LevelIsVoid(*bitmap, n)) << n;
    for (int32_t i = 0; i < bitmap->GetTotalTileCount(); ++i) EXPECT_FALSE(bitmap->IsPropagated(i)) << i;
}

TEST_F(MultiResolutionBitmap, WrittenOutTilesLeaveMemoryAndReadBackBitExact)
{
    MakeManager(64); // room for everything: nothing would leave memory by itself
    const CIntPoint size = OddSize(kPixelRGBA16);
    auto bitmap = Make(size.x, size.y, kPixelRGBA16);
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 1);
    ASSERT_EQ(bitmap->GetTileStore().GetHeldCount(), 6u);

    CTileAccess locked;
    bitmap->LockTile(5, locked, true); // a tile in use stays
    EXPECT_TRUE(bitmap->GetTileStore().WriteOutTiles());
    // Five of the six tiles leave; the one remaining is tile 5, which is locked.
    EXPECT_EQ(bitmap->GetTileStore().GetHeldCount(), 1u);
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(bitmap->GetTileStore().IsWritten(i)) << i;
    locked.Clear();
    EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0);

    // Tiles read back unchanged are given back without being written again.
    EXPECT_TRUE(bitmap->GetTileStore().WriteOutTiles());
    EXPECT_EQ(bitmap->GetTileStore().GetHeldCount(), 0u);
    EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0);
    EXPECT_EQ(bitmap->GetTileStore().GetWriteFailures(), 0u);
}

TEST_F(MultiResolutionBitmap, TwoThreadsLockingTheSameTileShareOneSlotWithItsData)
{
    MakeManager(4);
    const CIntPoint size = OddSize(kPixelRGBA8);
    auto bitmap = Make(size.x, size.y, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 1);

    // Both threads follow the same sequence of tiles, six tiles through four slots, so some steps
    // find the tile in memory and others have to read it.
    constexpr int kSteps = 60;
    std::vector<int32_t> sequence(kSteps);
    std::mt19937 random(11);
    for (int32_t& index : sequence) index = int32_t(random() % 6);
    // Each thread writes only its own row, and the rows are compared after the join, so the array
    // needs no lock.
    ITileInfo* slots[2][kSteps] = {};
    std::atomic<int> wrong{0};
    std::barrier<> together(2);
    auto work = [&](int thread) {
        CTileAccess tile;
        uint8_t expected[4];
        for (int step = 0; step < kSteps; ++step) {
            together.arrive_and_wait(); // both ask at once
            slots[thread][step] = bitmap->LockTile(sequence[step], tile, true);
            for (int32_t k = 0; k < 64; ++k) {
                // Strides of 37 and 91, wrapped at the valid width and height, spread the 64
                // probes over the tile without leaving it.
                const CIntPoint p(tile.left + (k * 37) % tile.width, tile.top + (k * 91) % tile.height);
                MakePixel(kPixelRGBA8, p.x, p.y, 1, expected);
                if (std::memcmp(tile.GetPixelAddress(p), expected, 4) != 0) ++wrong;
            }
            // Neither thread lets go before both have locked the tile. Otherwise the first could
            // release it early and the second might rightly get another slot, making the
            // comparison of slots meaningless.
            together.arrive_and_wait(); // both hold it
            tile.Clear();
            // Another tile pushes this one out now and then.
            if (thread == 0 && step % 3 == 0) bitmap->LockTile((sequence[step] + 3) % 6, tile, true);
            tile.Clear();
        }
    };
    std::thread other(work, 1);
    // The test's own thread plays thread 0; the barrier expects two, so this call and the other
    // thread must run side by side.
    work(0);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int step = 0; step < kSteps; ++step) EXPECT_EQ(slots[0][step], slots[1][step]) << step;
    EXPECT_LE(bitmap->GetTileStore().GetHeldCount(), 4u);
}

TEST_F(MultiResolutionBitmap, AFailedReadThrowsAndALaterLockReadsAgain)
{
    MakeManager(4);
    auto bitmap = Make(1100, 600, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 1);
    ASSERT_TRUE(PushOutOfMemory(*bitmap));
    CTileAccess tile;
    {
        Platform::CFileFaultInjection fault([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Read ? EIO : 0};
        });
        EXPECT_THROW(bitmap->LockTile(2, tile, true), CTileManagerIOException);
    }
    // After the exception the access holds no slot, and the slot meant for the tile has been given
    // back. A slot left behind would pass unread contents off as the tile at the next lock.
    EXPECT_FALSE(tile.slot);
    EXPECT_EQ(bitmap->GetTileStore().GetHeldCount(), 0u);
    // The fault ended with its block, so tile 2 is now read from the file, which the failure did
    // not harm.
    EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0);
}

// Tiles read ahead come in once and hold their pixels; a read ahead that failed is read again
// when the tile is locked.
TEST_F(MultiResolutionBitmap, TilesReadAheadComeInOnceAndAFailedReadIsReadAgain)
{
    MakeManager(40);
    auto bitmap = Make(1100, 600, kPixelRGBA8); // 3 x 2 tiles
    ASSERT_TRUE(bitmap);
    CBitmapTileStore& store = bitmap->GetTileStore();
    FillLevel0(*bitmap, 1);
    ASSERT_TRUE(store.WriteOutTiles());
    // The end index is exclusive: tiles 0, 1 and 2 are read.
    store.PrefetchTiles(0, 3);
    EXPECT_EQ(store.GetTileReads(), 3u);
    EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0);
    // The count goes over all six tiles but needs to read only the three not fetched ahead, giving
    // 3 + 3.
    EXPECT_EQ(store.GetTileReads(), 6u);

    ASSERT_TRUE(PushOutOfMemory(*bitmap));
    {
        Platform::CFileFaultInjection fault([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Read ? EIO : 0};
        });
        store.PrefetchTiles(3, 6);
        // Waits for the reads while the fault is still in force; reads finishing after the block
        // could succeed and spoil the count below.
        store.EndPrefetching(); // the reads have failed
    }
    EXPECT_EQ(store.GetHeldCount(), 0u);
    EXPECT_EQ(CountWrongPixels(*bitmap, 1), 0);
    // Failed reads count as well: 6 before, 3 that failed, and 6 for all the tiles afterwards.
    EXPECT_EQ(store.GetTileReads(), 15u);
}

TEST_F(MultiResolutionBitmap, AFailedWriteKeepsTheTileAndIsRecorded)
{
    MakeManager(4);
    const CIntPoint size = OddSize(kPixelRGBA8);
    auto bitmap = Make(size.x, size.y, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    {
        Platform::CFileFaultInjection fault([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Write ? EIO : 0};
        });
        // Four dirty tiles fill the memory; the fifth finds nothing it may take.
        EXPECT_THROW(FillLevel0(*bitmap, 1), CTileManagerBadAllocException);
        EXPECT_GT(bitmap->GetTileStore().GetWriteFailures(), 0u);
        EXPECT_EQ(bitmap->GetTileStore().GetLastWriteFailure().SystemError(), EIO);
    }
    // The four tiles written before are intact once the disk works again: the two void tiles
    // locked first push two of them through their files.
    auto view = bitmap->CreateView(0, 1, 0);
    int64_t wrong = 0;
    uint8_t expected[4];
    for (int32_t index : {4, 5, 0, 1, 2, 3}) {
        CIntPoint topLeft, bottomRight;
        bitmap->GetLevel(0).GetTileBoundsOf(index, topLeft, bottomRight);
        for (int32_t y = topLeft.y; y < bottomRight.y; ++y)
            for (int32_t x = topLeft.x; x < bottomRight.x; ++x) {
                const uint8_t* pixel = view->GetPixelAddressFast(CIntPoint(x, y));
                MakePixel(kPixelRGBA8, x, y, 1, expected);
                // Tiles 0 to 3 were written before the exception and must hold the pattern; 4 and
                // 5 never received a pixel and must be void.
                if (index < 4 ? std::memcmp(pixel, expected, 4) != 0 : !IsVoidPixel(pixel, kPixelRGBA8)) ++wrong;
            }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(bitmap->GetTileStore().IsWritten(0));
}

TEST_F(MultiResolutionBitmap, EqualityComparesEveryTile)
{
    // The two bitmaps have twelve level-0 tiles between them, so six slots force the comparison to
    // work with tiles that have left memory.
    MakeManager(6);
    auto a = Make(1100, 600, kPixelRGBA8);
    auto b = Make(1100, 600, kPixelRGBA8);
    auto other = Make(1100, 601, kPixelRGBA8);
    ASSERT_TRUE(a && b && other);
    EXPECT_TRUE(a->IsEqual(*b));
    FillLevel0(*a, 1);
    FillLevel0(*b, 1);
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_FALSE(a->IsEqual(*other));
    auto view = b->CreateView(0, 1, 0);
    // Flips one bit in the last pixel of the last tile, which a comparison that stops early or
    // skips partly filled tiles would miss.
    view->GetPixelAddress(CIntPoint(1099, 599))[0] ^= 1;
    // The head is the tile addressed last, the one just changed. It has to be marked before the
    // view goes, or the change could vanish with the slot.
    view->GetHead()->MarkDirty();
    view.Reset();
    EXPECT_FALSE(a->IsEqual(*b));
}
