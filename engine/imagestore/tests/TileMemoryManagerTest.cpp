#include "engine/imagestore/TileManagerExceptions.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/vmem/VirtualMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

using namespace Vantor;

namespace {

// An owner without files: it records what the manager tells it; its writes cannot be started.
class CRecordingOwner : public ITileUser {
public:
    void ForgetTile(ITileInfo* slot) override { forgotten.push_back(slot); }
    CSmartPtr<CAsynchronousIO> WriteTileAsync(ITileInfo*, uint32_t) override
    {
        ++writes;
        return nullptr;
    }
    void OnTileWriteError(ITileInfo*, CIOStatus) override { ++errors; }

    std::vector<ITileInfo*> forgotten;
    int writes = 0;
    int errors = 0;
};

// A manager whose saving thread is stopped, so that dirty slots stay as the test leaves them.
class TileMemoryManagerTest : public ::testing::Test {
protected:
    void Make(uint32_t slots)
    {
        m_manager = MakeCounted<CTileMemoryManager>(slots);
        m_manager->StopSaving();
    }
    void TearDown() override
    {
        if (m_manager) m_manager->ReleaseOwnerSlots(m_owner, true);
    }
    // A slot of the owner, unlocked again: clean (3).
    ITileInfo* CleanSlot()
    {
        CTileLockReference reference;
        return m_manager->AcquireSlot(m_owner, reference);
    }
    uint32_t Count(int32_t state) { return m_manager->GetSlotCount(state); }

    CSmartPtr<CTileMemoryManager> m_manager;
    CSmartPtr<CRecordingOwner> m_owner = MakeCounted<CRecordingOwner>();
};

} // namespace

TEST(TileManagerExceptions, CarryTheirMessageNumbersAndStandApart)
{
    static_assert(std::is_base_of_v<CException, CTileManagerException>);
    static_assert(std::is_base_of_v<CException, CTileManagerBadAllocException>);
    static_assert(std::is_base_of_v<CException, CTileManagerIOException>);
    static_assert(!std::is_base_of_v<CTileManagerException, CTileManagerBadAllocException>);
    static_assert(!std::is_base_of_v<CTileManagerException, CTileManagerIOException>);
    static_assert(!std::is_base_of_v<CTileManagerBadAllocException, CTileManagerIOException>);
    EXPECT_EQ(CTileManagerException().GetMessageId(), 10334);
    EXPECT_EQ(CTileManagerBadAllocException().GetMessageId(), 10335);
    const CTileManagerIOException original;
    const CTileManagerIOException copy(original);
    EXPECT_EQ(copy.GetMessageId(), 10336);
    EXPECT_STRNE(copy.what(), "");
}

TEST(TileMemoryManager, SavingThresholdsHaveHysteresis)
{
    const struct { uint32_t total; bool active; uint32_t threshold; } cases[] = {
        {200, false, 20}, {200, true, 180}, {10, false, 4}, {10, true, 9}, {0, false, 4}, {0, true, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTileMemoryManager::GetSavingThreshold(c.total, c.active), c.threshold) << c.total << " " << c.active;
}

TEST_F(TileMemoryManagerTest, ReservesWhatTheAddressSpaceAllowsAndCapsAtPhysicalMemory)
{
    {
        int reserved = 0;
        Platform::CVirtualMemoryFaultInjection injection(
            [&](Platform::EVirtualMemoryOperation op) { return op == Platform::EVirtualMemoryOperation::Reserve && ++reserved > 8; });
        Make(20);
    }
    EXPECT_EQ(m_manager->GetReservedCount(), 8u);
    EXPECT_EQ(m_manager->GetBudget(), 8u);
    EXPECT_EQ(Count(kSlotAvailable), 8u);
    EXPECT_EQ(Count(kSlotNoAddressSpace), 12u);
    m_manager->SetBudget(100);
    EXPECT_EQ(m_manager->GetBudget(), 8u);

    Platform::CVirtualMemoryFaultInjection noSpace([](Platform::EVirtualMemoryOperation) { return true; });
    auto huge = MakeCounted<CTileMemoryManager>(std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(huge->GetReservedCount(), 0u);
    EXPECT_EQ(huge->GetSlotCount(kSlotNoAddressSpace), CTileMemoryManager::GetSlotLimit());
}

TEST_F(TileMemoryManagerTest, SlotStateTransitions)
{
    // Result of SetState(to) from each state; -1: refused, the state stays.
    const int expected[7][8] = {
        /* from 0 */ {0, 1, 2, -1, -1, -1, -1, -1},
        /* from 1 */ {0, 1, 2, 3, -1, -1, -1, -1},
        /* from 2 */ {0, 1, 2, 3, -1, -1, -1, -1},
        /* from 3 */ {0, 1, 2, 3, 4, 5, 6, -1},
        /* from 4 */ {0, 1, 2, 3, 4, 5, 6, -1},
        /* from 5 */ {0, 1, 2, 3, 4, 5, 6, -1},
        /* from 6 */ {0, 1, 2, 3, 4, 5, 6, -1},
    };
    Make(1);
    ITileInfo* slot = CleanSlot();
    auto reach = [&](int32_t state) { // through allowed transitions only
        slot->SetState(kSlotAvailable, true);
        if (state == kSlotNoAddressSpace) slot->SetState(kSlotNoAddressSpace, true);
        else if (state == kSlotParked) slot->SetState(kSlotParked, true);
        else if (state >= kSlotClean) {
            slot->SetState(kSlotClean, true);
            slot->SetState(state, true);
        }
        ASSERT_EQ(slot->GetState(), state);
    };
    for (int32_t from = 0; from <= 6; ++from) {
        for (int32_t to = 0; to <= 7; ++to) {
            reach(from);
            const bool done = slot->SetState(to, true);
            const int want = expected[from][to];
            EXPECT_EQ(done, want >= 0) << from << "->" << to;
            EXPECT_EQ(slot->GetState(), want >= 0 ? want : from) << from << "->" << to;
            const int32_t now = slot->GetState();
            EXPECT_EQ(slot->GetData() != nullptr, now != kSlotNoAddressSpace) << from << "->" << to;
            EXPECT_EQ(slot->IsDirty(), now == kSlotDirty || now == kSlotLockedDirty);
            for (int32_t s = 0; s <= 6; ++s) EXPECT_EQ(Count(s), s == now ? 1u : 0u) << from << "->" << to << " list " << s;
        }
    }
    // A released slot keeps its memory for the next tile; a parked one gives it back and is
    // committed afresh.
    reach(kSlotClean);
    std::memset(slot->GetData(), 0x5A, kTileSlotBytes);
    reach(kSlotClean);
    EXPECT_EQ(static_cast<uint8_t*>(slot->GetData())[12345], 0x5A);
    slot->SetState(kSlotParked, true);
    slot->SetState(kSlotClean, true);
    EXPECT_EQ(static_cast<uint8_t*>(slot->GetData())[12345], 0);
    slot->SetState(kSlotAvailable, true);
}

TEST_F(TileMemoryManagerTest, LocksAreCountedAndDirtinessFollowsThem)
{
    Make(2);
    CTileLockReference first;
    ITileInfo* slot = m_manager->AcquireSlot(m_owner, first);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetState(), kSlotLockedClean);
    EXPECT_EQ(slot->GetIndex(), -1);
    EXPECT_EQ(m_manager->GetRefCount(), 2); // the test's and the lock's

    CTileLockReference second(first);
    first.Release();
    EXPECT_EQ(slot->GetState(), kSlotLockedClean);
    slot->SetDirty(true);
    EXPECT_EQ(slot->GetState(), kSlotLockedDirty);
    CTileLockReference moved(std::move(second));
    EXPECT_FALSE(second);
    moved = CTileLockReference();
    EXPECT_EQ(slot->GetState(), kSlotDirty);
    EXPECT_EQ(m_manager->GetRefCount(), 1);

    CTileLockReference again(slot);
    EXPECT_EQ(slot->GetState(), kSlotLockedDirty);
    slot->SetDirty(false);
    again.Release();
    EXPECT_EQ(slot->GetState(), kSlotClean);
}

TEST_F(TileMemoryManagerTest, ReleasedContentIsNeverWrittenAndLockedSlotsGiveItUpAtTheLastUnlock)
{
    Make(4);
    ITileInfo* dirty = CleanSlot();
    dirty->SetDirty(true);
    dirty->ReleaseContent();
    EXPECT_EQ(dirty->GetState(), kSlotAvailable);
    EXPECT_EQ(m_owner->forgotten, std::vector<ITileInfo*>{dirty});
    EXPECT_EQ(m_owner->writes, 0);

    CTileLockReference reference;
    ITileInfo* locked = m_manager->AcquireSlot(m_owner, reference);
    locked->ReleaseContent();
    EXPECT_EQ(m_owner->forgotten.back(), locked);
    EXPECT_EQ(locked->GetState(), kSlotLockedClean); // still in use by the locker
    reference.Release();
    EXPECT_EQ(locked->GetState(), kSlotAvailable);

    // An owner's clean slots go; its dirty ones stay unless all are asked for.
    ITileInfo* clean = CleanSlot();
    ITileInfo* modified = CleanSlot();
    modified->SetDirty(true);
    m_manager->ReleaseOwnerSlots(m_owner, false);
    EXPECT_EQ(clean->GetState(), kSlotAvailable);
    EXPECT_EQ(modified->GetState(), kSlotDirty);
    m_manager->ReleaseOwnerSlots(m_owner, true);
    EXPECT_EQ(modified->GetState(), kSlotAvailable);
    EXPECT_EQ(m_owner->writes, 0);
}

TEST_F(TileMemoryManagerTest, SlotsAreReusedLeastRecentlyUsedFirst)
{
    Make(3);
    ITileInfo* a = CleanSlot();
    ITileInfo* b = CleanSlot();
    ITileInfo* c = CleanSlot();
    { CTileLockReference touch(a); } // a is now the most recently used
    auto other = MakeCounted<CRecordingOwner>();
    CTileLockReference reference;
    EXPECT_EQ(m_manager->AcquireSlot(other, reference), b);
    EXPECT_EQ(m_owner->forgotten, std::vector<ITileInfo*>{b});
    reference.Release();
    EXPECT_EQ(m_manager->AcquireSlot(other, reference), c);
    reference.Release();
    m_manager->ReleaseOwnerSlots(other, true);
}

TEST_F(TileMemoryManagerTest, LoweringTheBudgetParksAvailableSlotsFirstThenTheOldestCleanOnes)
{
    Make(120);
    std::vector<CTileLockReference> inUse(90);
    for (auto& reference : inUse) m_manager->AcquireSlot(m_owner, reference);
    std::vector<ITileInfo*> clean;
    for (int i = 0; i < 10; ++i) clean.push_back(CleanSlot());
    ASSERT_EQ(Count(kSlotAvailable), 20u);
    m_owner->forgotten.clear();

    m_manager->SetBudget(100);
    EXPECT_EQ(Count(kSlotParked), 20u);
    EXPECT_EQ(Count(kSlotAvailable), 0u);
    EXPECT_EQ(Count(kSlotClean), 10u);
    EXPECT_TRUE(m_owner->forgotten.empty());

    m_manager->SetBudget(95);
    EXPECT_EQ(Count(kSlotParked), 25u);
    EXPECT_EQ(m_owner->forgotten, std::vector<ITileInfo*>(clean.begin(), clean.begin() + 5));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(clean[i]->GetState(), kSlotParked);

    // A new tile reuses the oldest clean slot and the budget holds.
    inUse.emplace_back();
    ITileInfo* extra = m_manager->AcquireSlot(m_owner, inUse.back());
    EXPECT_EQ(extra->GetState(), kSlotLockedClean);
    EXPECT_EQ(extra, clean[5]);
    EXPECT_EQ(Count(kSlotParked), 25u);

    m_manager->SetBudget(1000);
    EXPECT_EQ(m_manager->GetBudget(), 120u);
    EXPECT_EQ(Count(kSlotParked), 0u);
    EXPECT_EQ(Count(kSlotAvailable), 25u);
}

TEST_F(TileMemoryManagerTest, ALoanShrinksTheSlotsInUseByItsWholeSlotsAndAtMostByHalfTheBudget)
{
    Make(40);
    std::vector<CTileLockReference> inUse(10);
    for (auto& reference : inUse) m_manager->AcquireSlot(m_owner, reference);
    ASSERT_EQ(Count(kSlotAvailable), 30u);
    {
        CTileMemoryLoan buffer(m_manager.Get(), 5 * CTileMemoryManager::kSlotBytes + 1);
        EXPECT_EQ(m_manager->GetUsableBudget(), 34u);
        EXPECT_EQ(m_manager->GetBudget(), 40u);
        EXPECT_EQ(Count(kSlotParked), 6u);
        {
            CTileMemoryLoan large(m_manager.Get(), 100 * CTileMemoryManager::kSlotBytes);
            EXPECT_EQ(m_manager->GetUsableBudget(), 20u);
            EXPECT_EQ(Count(kSlotParked), 20u);
        }
        EXPECT_EQ(Count(kSlotParked), 6u);
        CTileMemoryLoan none(nullptr, 100 * CTileMemoryManager::kSlotBytes);
        EXPECT_EQ(Count(kSlotParked), 6u);
    }
    EXPECT_EQ(m_manager->GetUsableBudget(), 40u);
    EXPECT_EQ(Count(kSlotParked), 0u);
    EXPECT_EQ(Count(kSlotAvailable), 30u);
}

TEST_F(TileMemoryManagerTest, NoSlotToBeHadThrowsBadAlloc)
{
    Make(2);
    CTileLockReference a, b, c;
    m_manager->AcquireSlot(m_owner, a);
    m_manager->AcquireSlot(m_owner, b);
    EXPECT_THROW(m_manager->AcquireSlot(m_owner, c), CTileManagerBadAllocException);
    EXPECT_FALSE(c);

    // Memory that cannot be committed: for a new slot and for a slot locked again after parking
    // gave its memory back.
    ITileInfo* slot = a.GetSlot();
    slot->ReleaseContent();
    a.Release();
    ASSERT_EQ(slot->GetState(), kSlotAvailable);
    slot->SetState(kSlotParked, true);
    slot->SetState(kSlotAvailable, true);
    Platform::CVirtualMemoryFaultInjection noMemory(
        [](Platform::EVirtualMemoryOperation op) { return op == Platform::EVirtualMemoryOperation::Commit; });
    EXPECT_THROW(m_manager->AcquireSlot(m_owner, c), CTileManagerBadAllocException);
    EXPECT_THROW(CTileLockReference{slot}, CTileManagerBadAllocException);
    EXPECT_EQ(slot->GetState(), kSlotAvailable);
}

TEST_F(TileMemoryManagerTest, StoppingTwiceAndIdleSavingDoNothing)
{
    Make(4);
    EXPECT_TRUE(m_manager->IsClosing());
    m_manager->StopSaving();
    ITileInfo* slot = CleanSlot();
    slot->SetDirty(true);
    m_manager->MakeIdleSaveTask();
    EXPECT_EQ(m_owner->writes, 0);
    EXPECT_EQ(slot->GetState(), kSlotDirty);
}

TEST_F(TileMemoryManagerTest, AddressSpaceStatisticsCountEachReservedSlot)
{
    Make(3);
    CleanSlot();
    Platform::CAddressSpaceStatistics statistics;
    statistics.AddRegion(reinterpret_cast<uintptr_t>(&statistics));
    m_manager->CollectAddressSpaceStatistics(statistics);
    EXPECT_EQ(statistics.Regions(), 3u);
    EXPECT_GE(statistics.BytesInUse(), 3u * kTileSlotBytes);
}
