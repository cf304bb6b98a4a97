// CTileMemoryManager: the process-wide owner of the 1 MiB slots that hold the tiles of every tiled
// image in memory.
//
// The slots' address space is reserved once at construction; a slot is committed when first used
// and keeps its memory when its tile goes (an available slot is reused first), so memory comes and
// goes only with the budget. A budget limits the slots outside the parked state; slots over it are
// parked (address space kept, memory given back). Slots are handed to tile owners
// (ITileUser) and taken back least recently used first: available slots, then clean tiles, then
// dirty tiles written back on demand, then parked slots. A saving thread writes dirty tiles ahead,
// in batches of overlapped writes, before the reusable slots run out (with hysteresis: it starts
// below a tenth of the slots and goes on to nine tenths). A clean tile its reader is done with
// (UnlockReadOnce) is taken first; then a tile saved ahead that nobody used meanwhile; saving does
// not count as a use.
//
// One re-entrant lock guards every slot, list and budget change; the tile stores share it
// (CGuard). Nothing sleeps or waits for a file while holding it: writes are started under the lock
// and waited for outside it; a tile being written is locked by its writer, and nobody else gets it
// until the write has ended. A tile whose write fails stays dirty, so no tile is ever dropped
// unwritten while its owner lives; acquiring a slot then fails with CTileManagerBadAllocException
// rather than lose data. Lock order: this lock before a file's lock and before the saving
// thread's queue lock.
//
// The slot count is capped at the physical memory in MiB (the most the memory setting can give):
// the cap of 3072 slots of a 32-bit address space does not apply.
#pragma once

#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/WorkerThread.h"
#include "engine/imagestore/DoubleLinkList.h"
#include "engine/imagestore/TileHelpers.h"
#include "engine/imagestore/TileLockReference.h"
#include "engine/imagestore/TileSlots.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace Platform {
class CAddressSpaceStatistics;
}

namespace Vantor {

class CSaveTileTask;

// A slot found or attached by CTileMemoryManager::FindOrAttachSlot.
struct STileSlot {
    ITileInfo* slot = nullptr;
    bool mustLoad = false; // attached just now: the caller fills it, then calls EndLoading
};

class CTileMemoryManager : public IQueueAsynchronousTileSavingTask {
public:
    class CInternalTileInfo;

    static constexpr uint32_t kSlotBytes = kTileSlotBytes;
    // Attempts of a slot request that finds nothing to take or to write, 10 ms apart.
    static constexpr int kAcquireAttempts = 5;
    static constexpr std::chrono::milliseconds kAcquirePause{10};
    // A forced write-back retries a passing shortage this often, this far apart.
    static constexpr int kWriteBackAttempts = 15;
    static constexpr std::chrono::milliseconds kWriteBackPause{100};
    // Tiles in one save task.
    static constexpr int kTilesPerSaveTask = 30;

    // Reserves up to min(slotCount, GetSlotLimit()) slots (fewer when address space runs out), sets
    // the budget to the number reserved, and starts the saving thread.
    explicit CTileMemoryManager(uint32_t slotCount);
    ~CTileMemoryManager() override;
    CTileMemoryManager(const CTileMemoryManager&) = delete;
    CTileMemoryManager& operator=(const CTileMemoryManager&) = delete;

    // The physical memory in MiB.
    static uint32_t GetSlotLimit();

    // The lock of the manager, shared by the tile stores. CGuard is the only way to take it.
    class CGuard {
    public:
        explicit CGuard(CTileMemoryManager& manager) : m_manager(manager) { m_manager.EnterLock(); }
        ~CGuard() { if (m_held) m_manager.LeaveLock(); }
        CGuard(const CGuard&) = delete;
        CGuard& operator=(const CGuard&) = delete;
        void Unlock() { m_manager.LeaveLock(); m_held = false; }
        void Lock() { m_manager.EnterLock(); m_held = true; }

    private:
        CTileMemoryManager& m_manager;
        bool m_held = true;
    };
    bool IsLockHeldByThisThread() const;
    // With the lock held once by this thread (through the guard): leaves it until a slot is
    // unlocked, freed or finishes loading, or the timeout passes (0: no timeout), then takes it
    // again. Throws std::logic_error when the lock is held more than once.
    void WaitForTileEvent(CGuard& guard, std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

    // A committed slot for a tile of the owner, locked once into the reference (whose previous slot
    // is unlocked first). Writes a dirty tile back when nothing else is free; throws
    // CTileManagerBadAllocException when no slot can be had. Call it without the lock held.
    ITileInfo* AcquireSlot(ITileUser* owner, CTileLockReference& reference);
    // Finds or attaches one tile of the owner in one step under the lock, so two threads asking for
    // the same absent tile never get two slots: when the lookup finds the tile's slot it is locked
    // into the reference (after waiting while another thread loads or writes it); otherwise, when attach is
    // true, a new slot is acquired as by AcquireSlot, marked loading, attached by the lookup and
    // locked into the reference, and mustLoad is set. The caller then fills it outside the lock
    // and calls EndLoading; when filling fails it calls ReleaseContent and EndLoading, so a waiting
    // locker tries afresh. Without attach an absent tile gives a null slot. Call it without the lock
    // held.
    STileSlot FindOrAttachSlot(ITileUser* owner, ITileLookup& lookup, bool attach, CTileLockReference& reference);
    // As FindOrAttachSlot with attach for a tile that is not held, but only into a slot that is free
    // or holds a clean tile, and only while a reserve of an eighth of the budget (at least 4 slots)
    // stays unlocked: it never writes a tile back or waits. A null slot otherwise (also when the
    // tile is held).
    STileSlot TryAttachSlot(ITileUser* owner, ITileLookup& lookup, CTileLockReference& reference);

    // Every slot of the owner in states 3 to 6 gives up its content: clean unlocked ones always,
    // dirty or locked ones only when all is true (locked ones at their last unlock). Nothing is
    // written.
    void ReleaseOwnerSlots(ITileUser* owner, bool all);
    // Writes every dirty unlocked slot of the owner back now, as a forced write-back does, and
    // gives its clean unlocked slots back. False when a write failed (that tile stays dirty and
    // held). Call it without the lock held.
    bool WriteBackOwnerSlots(ITileUser* owner);

    uint32_t GetBudget();
    // budget = min(slots, reserved count); then slots are parked or unparked to meet it.
    void SetBudget(uint32_t slots);
    // The memory of this many slots goes to a large buffer outside the tiles (CTileMemoryLoan) until
    // it is returned: the slots in use shrink to the budget less what is lent (less half the budget
    // at most), so that tiles and buffers together stay within the budget.
    void LendSlots(uint32_t count);
    void ReturnSlots(uint32_t count);
    // The slots the tiles may use now: the budget less what is lent.
    uint32_t GetUsableBudget();
    uint32_t GetReservedCount();
    // The number of slots in the state (0 to 6).
    uint32_t GetSlotCount(int32_t state);

    // The desktop's idle handler: never saves on the user-interface thread, so it does nothing.
    void MakeIdleSaveTask();
    bool IsClosing();
    // Sets closing (no save task is made afterwards) and stops the saving thread: the running task
    // ends, queued ones are dropped (their tiles are checked and stay dirty when unwritten). Later
    // calls do nothing. Call it without the lock held.
    void StopSaving();

    // Each releases slots (clean ones are freed, dirty ones queued for saving) and then throws the
    // exception of its name.
    [[noreturn]] void ThrowBadAllocException();
    [[noreturn]] void ThrowException();
    [[noreturn]] void ThrowIOException();

    // Resets the record and adds the region of each reserved slot.
    void CollectAddressSpaceStatistics(Platform::CAddressSpaceStatistics& statistics);

    // The saving thread's task has ended: a further task is queued while saving is still due.
    void OnSaveTaskDone(bool allWritten) override;

    // The number of reusable slots (available or clean) below which saving starts (not active) or
    // up to which it goes on (active): the integer part of 0.1 or 0.9 times total plus 0.99, at
    // least 4.
    static uint32_t GetSavingThreshold(uint32_t total, bool savingActive);

private:
    friend class CInternalTileInfo;

    void EnterLock();
    void LeaveLock();
    void NotifyTileEvent();

    STileSlot Acquire(ITileUser* owner, ITileLookup* lookup, bool attach, CTileLockReference& reference);
    // Under the lock: the slot just taken goes to the owner, locked into the reference, and with a
    // lookup marked loading and attached.
    STileSlot Attach(CInternalTileInfo* slot, ITileUser* owner, ITileLookup* lookup, CTileLockReference& reference);
    // Under the lock, no I/O: an available slot committed, else a clean one taken from its owner.
    CInternalTileInfo* TakeReusableSlot();
    CInternalTileInfo* TakeParkedSlot();
    // Under the lock, which it leaves while the write runs: writes the oldest dirty unlocked slot
    // and puts it at the head of the clean list. False when it could not be written (it stays dirty).
    bool WriteBackDirtySlot(CGuard& guard);
    bool WriteBackDirtySlot(CGuard& guard, CInternalTileInfo* slot);
    void ReleaseSlots();
    void Balance();
    void RequestSaving();
    CSmartPtr<CSaveTileTask> MakeSaveTask(bool scheduling);
    void OnSlotStateChanged(CInternalTileInfo* slot, int32_t oldState, bool atTail);
    // Under the lock: moves a clean slot to its place by last use in the clean list.
    void PlaceByLastUse(CInternalTileInfo* slot);
    // Under the lock: moves a clean slot behind those at the head of the clean list that were read
    // once.
    void PlaceBehindReadOnce(CInternalTileInfo* slot);
    // Keeps an owner whose last reference may go until the lock is left.
    void ReleaseLater(CSmartPtr<ITileUser> owner);

    CCriticalSection m_lock;
    std::atomic<std::thread::id> m_lockOwner{};
    int m_lockDepth = 0;
    std::condition_variable_any m_event;
    int m_waiters = 0;
    std::vector<CSmartPtr<ITileUser>> m_releaseLater;

    uint32_t m_slotCount = 0;
    uint32_t m_reservedCount = 0;
    uint32_t m_budget = 0;
    uint32_t m_lent = 0; // slots whose memory a buffer has borrowed
    std::unique_ptr<CInternalTileInfo[]> m_slots;
    CDoubleLinkList<CInternalTileInfo> m_lists[7]; // by state; 0 unused
    uint64_t m_useClock = 0;

    bool m_closing = false;
    CSmartPtr<CWorkerThread> m_savingThread;
    bool m_savingThreadStarted = false;
    std::atomic<int32_t> m_pendingSaves{0}; // 1 while a save task is queued or running
    bool m_savingActive = false;
};

// The memory of a buffer of some bytes taken from the tile budget while the loan lives (whole slots,
// rounded up). A null manager lends nothing.
class CTileMemoryLoan {
public:
    CTileMemoryLoan(CTileMemoryManager* manager, size_t bytes);
    ~CTileMemoryLoan();
    CTileMemoryLoan(const CTileMemoryLoan&) = delete;
    CTileMemoryLoan& operator=(const CTileMemoryLoan&) = delete;

private:
    CSmartPtr<CTileMemoryManager> m_manager;
    uint32_t m_slots = 0;
};

class CTileMemoryManager::CInternalTileInfo final : public ITileInfo, public CDoubleLinkListNode<CInternalTileInfo> {
public:
    CInternalTileInfo() = default;
    ~CInternalTileInfo() override = default;

    void* GetData() const override { return m_address; }
    CTileMemoryManager* GetManager() const override { return m_manager; }
    int32_t GetState() const override { return m_state.load(std::memory_order_acquire); }
    bool SetState(int32_t state, bool atTail) override;
    bool IsDirty() const override;
    void SetDirty(bool dirty) override;
    void SetIndex(int32_t index) override { m_index.store(index, std::memory_order_release); }
    int32_t GetIndex() const override { return m_index.load(std::memory_order_acquire); }
    void ReleaseContent() override;
    void Lock() override;
    void Unlock() override;
    void UnlockAfterSaving() override;
    void UnlockReadOnce() override;
    bool IsLoading() const override { return m_loading.load(std::memory_order_acquire); }
    void EndLoading() override;
    bool IsWriting() const override { return m_writing.load(std::memory_order_acquire); }
    void BeginWriting() override;
    void EndWriting() override;

private:
    friend class CTileMemoryManager;

    // The raw transition with its memory step; true when the slot is in the state afterwards.
    bool ChangeState(int32_t target);
    // The owner forgets the slot; the slot has no owner and no index afterwards.
    void Detach();
    enum class EUnlock { Used, Saved, ReadOnce };
    void Unlock(EUnlock how);

    std::atomic<int32_t> m_state{kSlotNoAddressSpace};
    uint8_t* m_address = nullptr;
    bool m_committed = false; // memory behind the address: states 3 to 6, and 1 after a release
    uint64_t m_lastUse = 0;   // the manager's use clock at the last unlock by a user
    uint64_t m_savedAt = 0;   // the clock when a save task took it
    int32_t m_lockCount = 0;
    CSmartPtr<ITileUser> m_owner;
    CTileMemoryManager* m_manager = nullptr;
    bool m_discard = false;
    bool m_readOnce = false; // clean, at the head of the clean list: unlocked by a reader done with it
    std::atomic<int32_t> m_index{-1};
    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_writing{false};
};

// For tests: while it lives, the pauses between attempts of a forced write-back call this function
// instead of sleeping.
class CTileWriteBackPauseOverride {
public:
    using Pause = void (*)(std::chrono::milliseconds);
    explicit CTileWriteBackPauseOverride(Pause pause);
    ~CTileWriteBackPauseOverride();
    CTileWriteBackPauseOverride(const CTileWriteBackPauseOverride&) = delete;
    CTileWriteBackPauseOverride& operator=(const CTileWriteBackPauseOverride&) = delete;

private:
    Pause m_saved;
};

} // namespace Vantor
