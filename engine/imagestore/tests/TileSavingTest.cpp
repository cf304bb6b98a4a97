#include "TestTileStore.h"

#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/TileManagerExceptions.h"
#include "platform/fileio/FileFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace Vantor;
using namespace TileTesting;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_saveNotifications{0};
void CountSaveNotification() { ++g_saveNotifications; }

// Holds tile writes back until opened.
class CWriteGate {
public:
    void Close() { std::lock_guard g(m_lock); m_open = false; }
    void Open()
    {
        { std::lock_guard g(m_lock); m_open = true; }
        m_cv.notify_all();
    }
    void Pass()
    {
        std::unique_lock g(m_lock);
        m_cv.wait(g, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = true;
};

template <class Predicate>
bool WaitFor(Predicate done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

class TileSaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScratchDisks({});
        g_saveNotifications = 0;
        TileSaveNotification = &CountSaveNotification;
    }
    void TearDown() override { TileSaveNotification = nullptr; }
};

} // namespace

TEST_F(TileSaving, WorkingSetLargerThanTheBudgetReadsBackIntact)
{
    auto manager = MakeCounted<CTileMemoryManager>(12);
    CStoreHolder store(manager, 48);
    for (uint32_t t = 0; t < 48; ++t) store->WriteTile(t, 1);
    std::vector<uint32_t> order(48);
    for (uint32_t t = 0; t < 48; ++t) order[t] = t;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (uint32_t t : order) EXPECT_TRUE(store->TileHas(t, 1)) << t;
    for (uint32_t t = 0; t < 48; t += 2) store->WriteTile(t, 2);
    for (uint32_t t : order) EXPECT_TRUE(store->TileHas(t, t % 2 == 0 ? 2 : 1)) << t;
    EXPECT_EQ(store->writeErrors.load(), 0);
    EXPECT_LE(manager->GetReservedCount(), 12u);
}

TEST_F(TileSaving, ThreadsSharingTilesBeyondTheBudgetReadBackIntact)
{
    constexpr uint32_t kTiles = 40, kThreads = 4;
    auto manager = MakeCounted<CTileMemoryManager>(10);
    CStoreHolder store(manager, kTiles);
    std::atomic<int> wrong{0};
    auto work = [&](uint32_t id) {
        for (uint32_t t = id; t < kTiles; t += kThreads) store->WriteTile(t, 3);
    };
    std::vector<std::thread> threads;
    for (uint32_t id = 0; id < kThreads; ++id) threads.emplace_back(work, id);
    for (auto& thread : threads) thread.join();
    threads.clear();
    for (uint32_t id = 0; id < kThreads; ++id)
        threads.emplace_back([&, id] {
            std::mt19937 random(id);
            for (int i = 0; i < 60; ++i) {
                const uint32_t t = random() % kTiles;
                if (!store->TileHas(t, 3)) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TileSaving, TwoLockersOfOneAbsentTileGetOneSlotAndWaitForItsLoading)
{
    auto manager = MakeCounted<CTileMemoryManager>(16);
    CStoreHolder store(manager, 4);
    store->WriteTile(0, 5);
    manager->SetBudget(0); // pushes every tile out (written first)
    ASSERT_TRUE(WaitFor([&] { return !store->IsHeld(0); }));
    ASSERT_TRUE(store->IsWritten(0));
    manager->SetBudget(16);
    const int attachesBefore = store->attaches.load();
    store->loadDelayMs = 30;

    constexpr int kThreads = 8;
    std::atomic<int> ready{0}, right{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            if (store->TileHas(0, 5)) ++right;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right.load(), kThreads); // nobody saw the slot before its data were there
    EXPECT_EQ(store->attaches.load() - attachesBefore, 1);
}

TEST_F(TileSaving, InjectedWriteFailuresNeverLoseATile)
{
    std::atomic<bool> failing{true};
    Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
        return Platform::SFileFault{op == Platform::EFileOperation::Write && failing.load() ? EIO : 0};
    });
    auto manager = MakeCounted<CTileMemoryManager>(8);
    CStoreHolder store(manager, 24);

    // Every slot fills with dirty tiles that cannot be written: the next tile finds no memory,
    // and the dirty ones are kept rather than dropped.
    uint32_t written = 0;
    EXPECT_THROW(
        {
            for (; written < 24; ++written) store->WriteTile(written, 1);
        },
        CTileManagerBadAllocException);
    EXPECT_EQ(written, 8u);
    EXPECT_GT(store->writeErrors.load(), 0);
    EXPECT_TRUE(WaitFor([&] { return manager->GetSlotCount(kSlotDirty) == 8; })); // after the last failed save

    failing = false;
    for (uint32_t t = written; t < 24; ++t) store->WriteTile(t, 1);
    for (uint32_t t = 0; t < 24; ++t) EXPECT_TRUE(store->TileHas(t, 1)) << t;
}

TEST_F(TileSaving, PassingShortagesAreRetriedWithoutTellingTheOwner)
{
    std::atomic<int> shortages{6};
    Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
        const bool fail = op == Platform::EFileOperation::Write && shortages.fetch_sub(1) > 0;
        return Platform::SFileFault{fail ? EAGAIN : 0};
    });
    CTileWriteBackPauseOverride noPause([](std::chrono::milliseconds) {});
    auto manager = MakeCounted<CTileMemoryManager>(4);
    CStoreHolder store(manager, 12);
    for (uint32_t t = 0; t < 12; ++t) store->WriteTile(t, 9);
    for (uint32_t t = 0; t < 12; ++t) EXPECT_TRUE(store->TileHas(t, 9)) << t;
    EXPECT_EQ(store->writeErrors.load(), 0);
    EXPECT_LE(shortages.load(), 0);
}

TEST_F(TileSaving, SavingRunsAheadOneTaskAtATime)
{
    CWriteGate gate;
    Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
        if (op == Platform::EFileOperation::Write) gate.Pass();
        return Platform::SFileFault{};
    });
    auto manager = MakeCounted<CTileMemoryManager>(40);
    CStoreHolder store(manager, 40);
    gate.Close();
    // 40 slots: saving starts when fewer than 4 are reusable and goes on until 36 are.
    for (uint32_t t = 0; t < 36; ++t) store->WriteTile(t, 4);
    EXPECT_EQ(store->writesStarted.load(), 0);
    store->WriteTile(36, 4);
    ASSERT_TRUE(WaitFor([&] { return store->writesStarted.load() == CTileMemoryManager::kTilesPerSaveTask; }));
    store->WriteTile(37, 4); // while the first task runs: no second one
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(store->writesStarted.load(), CTileMemoryManager::kTilesPerSaveTask);

    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return g_saveNotifications.load() == 2; })); // 30 tiles, then 8
    EXPECT_EQ(manager->GetSlotCount(kSlotDirty), 0u);
    EXPECT_EQ(store->writesStarted.load(), 38);
    EXPECT_EQ(store->writeErrors.load(), 0);
    for (uint32_t t = 0; t < 38; ++t) EXPECT_TRUE(store->IsWritten(t)) << t;
}

// Tiles saved ahead do not count as used: tiles read while they were being saved stay in memory,
// and the saved ones make room first.
TEST_F(TileSaving, SavedTilesDoNotCountAsJustUsed)
{
    CWriteGate gate;
    Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
        if (op == Platform::EFileOperation::Write) gate.Pass();
        return Platform::SFileFault{};
    });
    auto manager = MakeCounted<CTileMemoryManager>(40);
    CStoreHolder store(manager, 60);
    gate.Close();
    for (uint32_t t = 0; t < 37; ++t) store->WriteTile(t, 5); // saving starts with the 37th
    ASSERT_TRUE(WaitFor([&] { return store->writesStarted.load() == CTileMemoryManager::kTilesPerSaveTask; }));
    store->TileHas(37, 0); // read while the save waits: clean, and used after the saved ones
    store->TileHas(38, 0);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return manager->GetSlotCount(kSlotDirty) == 0 && g_saveNotifications.load() == 2; }));

    // Seven new tiles: one takes the last free slot, six push saved tiles out.
    for (uint32_t t = 39; t < 46; ++t) store->TileHas(t, 0);
    EXPECT_TRUE(store->IsHeld(37));
    EXPECT_TRUE(store->IsHeld(38));
    uint32_t saved = 0;
    for (uint32_t t = 0; t < 37; ++t) saved += store->IsHeld(t);
    EXPECT_EQ(saved, 31u);
    for (uint32_t t = 0; t < 37; ++t) EXPECT_TRUE(store->TileHas(t, 5)) << t;
}

// A tile is never changed while its write reads it: a second locker waits until the write has ended,
// and its change is written later.
TEST_F(TileSaving, ATileBeingSavedIsLockedByNobodyElseUntilItsWriteEnds)
{
    CWriteGate gate;
    Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
        if (op == Platform::EFileOperation::Write) gate.Pass();
        return Platform::SFileFault{};
    });
    auto manager = MakeCounted<CTileMemoryManager>(40);
    CStoreHolder store(manager, 60);
    gate.Close();
    for (uint32_t t = 0; t < 37; ++t) store->WriteTile(t, 5); // saving starts with the 37th: 0 to 29
    ASSERT_TRUE(WaitFor([&] { return store->writesStarted.load() == CTileMemoryManager::kTilesPerSaveTask; }));
    std::atomic<bool> changed{false};
    std::thread writer([&] {
        store->WriteTile(0, 6);
        changed = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(changed.load());
    EXPECT_TRUE(store->TileHas(36, 5)); // tiles not being written are not held up
    gate.Open();
    writer.join();
    manager->SetBudget(0); // pushes every tile out, the changed one written again
    ASSERT_TRUE(WaitFor([&] { return !store->IsHeld(0); }));
    manager->SetBudget(40);
    EXPECT_TRUE(store->TileHas(0, 6));
    for (uint32_t t = 1; t < 37; ++t) EXPECT_TRUE(store->TileHas(t, 5)) << t;
}

// A clean tile its reader is done with makes room before older tiles and before tiles saved ahead.
TEST_F(TileSaving, TilesReadOnceMakeRoomFirst)
{
    auto manager = MakeCounted<CTileMemoryManager>(8);
    CStoreHolder store(manager, 12);
    for (uint32_t t = 0; t < 8; ++t) {
        CTileLockReference reference;
        store->LockTile(t, reference); // never written: void, clean
    }
    for (uint32_t t : {5u, 6u}) {
        CTileLockReference reference;
        store->LockTile(t, reference);
        reference.ReleaseReadOnce();
    }
    for (uint32_t t : {8u, 9u}) {
        CTileLockReference reference;
        store->LockTile(t, reference);
    }
    for (uint32_t t = 0; t < 10; ++t) EXPECT_EQ(store->IsHeld(t), t != 5 && t != 6) << t;
}

TEST_F(TileSaving, AfterSavingStopsSlotsStillComeFreeByWritingOnDemand)
{
    auto manager = MakeCounted<CTileMemoryManager>(6);
    CStoreHolder store(manager, 18);
    manager->StopSaving();
    EXPECT_TRUE(manager->IsClosing());
    for (uint32_t t = 0; t < 6; ++t) store->WriteTile(t, 2);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(store->writesStarted.load(), 0); // nothing in the background
    for (uint32_t t = 6; t < 18; ++t) store->WriteTile(t, 2);
    EXPECT_GE(store->writesStarted.load(), 12);
    manager->StopSaving();
    // While closing, tiles are not read back (the store gives them void); they were written though.
    for (uint32_t t = 0; t < 18; ++t) EXPECT_TRUE(store->IsWritten(t) || store->IsHeld(t)) << t;
}

TEST_F(TileSaving, StoppingWhileASaveRunsWaitsForItAndKeepsEveryTile)
{
    CWriteGate gate;
    Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
        if (op == Platform::EFileOperation::Write) gate.Pass();
        return Platform::SFileFault{};
    });
    auto manager = MakeCounted<CTileMemoryManager>(8);
    CStoreHolder store(manager, 8);
    gate.Close();
    for (uint32_t t = 0; t < 8; ++t) store->WriteTile(t, 6);
    ASSERT_TRUE(WaitFor([&] { return store->writesStarted.load() > 0; }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        manager->StopSaving();
        stopped = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(stopped.load()); // waits for the running save
    gate.Open();
    stopper.join();
    for (uint32_t t = 0; t < 8; ++t) {
        EXPECT_TRUE(store->IsHeld(t)) << t;
        EXPECT_TRUE(store->TileHas(t, 6)) << t;
    }
}

TEST_F(TileSaving, BudgetChangesAtRunTime)
{
    auto manager = MakeCounted<CTileMemoryManager>(16);
    CStoreHolder store(manager, 32);
    for (uint32_t t = 0; t < 16; ++t) store->WriteTile(t, 8);
    ASSERT_EQ(manager->GetSlotCount(kSlotAvailable), 0u);

    // Lowered: dirty tiles are saved as needed, and slots parked down to the budget (a dirty tile
    // may stay in memory within it).
    manager->SetBudget(4);
    auto settled = [&] { return manager->GetSlotCount(kSlotParked) == 12; };
    ASSERT_TRUE(WaitFor(settled));
    for (uint32_t t = 0; t < 16; ++t) EXPECT_TRUE(store->TileHas(t, 8)) << t;
    for (uint32_t t = 16; t < 32; ++t) store->WriteTile(t, 8);
    ASSERT_TRUE(WaitFor(settled));
    for (uint32_t t = 0; t < 32; ++t) EXPECT_TRUE(store->TileHas(t, 8)) << t;
    EXPECT_EQ(manager->GetSlotCount(kSlotParked), 12u);

    // Raised: the parked slots come back.
    manager->SetBudget(16);
    EXPECT_EQ(manager->GetSlotCount(kSlotParked), 0u);
    EXPECT_EQ(manager->GetSlotCount(kSlotAvailable), 12u);
}
