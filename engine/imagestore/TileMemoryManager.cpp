/*
 * Hands memory slots to tile owners and takes them back, keeping each slot in a list for its
 * state, whose head is taken first. Outside the destructor a state changes through SetState, which
 * does the memory step and then relinks the slot. Acquire looks for a slot in a loop and starts
 * afresh whenever it has left the lock to wait or to write a tile back. Unlocking a slot puts it
 * back in line and lets Balance park or unpark slots to fit the budget. Saving ahead feeds itself:
 * RequestSaving queues one task, and the end of that task requests the next.
 */
#include "engine/imagestore/TileMemoryManager.h"

#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/SaveTileTask.h"
#include "engine/imagestore/TileManagerExceptions.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/vmem/VirtualMemory.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Vantor {

namespace {

void SleepFor(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
}

// Atomic because a write-back on one thread may read it while another thread swaps it.
std::atomic<CTileWriteBackPauseOverride::Pause> g_writeBackPause{&SleepFor};

bool IsLockedState(int32_t state) { return state == kSlotLockedClean || state == kSlotLockedDirty; }
// Relies on the numeric order of the states: clean 3, dirty 4, locked clean 5, locked dirty 6.
bool IsCommittedState(int32_t state) { return state >= kSlotClean && state <= kSlotLockedDirty; }
bool IsReservedState(int32_t state) { return state == kSlotAvailable || state == kSlotParked; }

} // namespace

// Each override restores the function it found, so nested ones must end in reverse order.
CTileWriteBackPauseOverride::CTileWriteBackPauseOverride(Pause pause) : m_saved(g_writeBackPause.exchange(pause)) {}

CTileWriteBackPauseOverride::~CTileWriteBackPauseOverride()
{
    g_writeBackPause.store(m_saved);
}

// ---------------------------------------------------------------------------------------------
// Slots

bool CTileMemoryManager::CInternalTileInfo::ChangeState(int32_t target)
{
    // A refused or failed step returns before the store at the end, so false means that the slot
    // still has its old state. The lists are not touched here; that is left to SetState.
    const int32_t state = GetState();
    if (target < kSlotNoAddressSpace || target > kSlotLockedDirty) return state == target;
    if (state == target) return true;

    // An available slot keeps the memory it had (it is reused first and inside the budget); a
    // parked one gives it back.
    if (state == kSlotNoAddressSpace) {
        if (!IsReservedState(target)) return false;
        m_address = static_cast<uint8_t*>(Platform::ReserveAddressSpace(kSlotBytes));
        if (!m_address) return false;
    } else if (target == kSlotNoAddressSpace) {
        Platform::ReleaseAddressSpace(m_address, kSlotBytes);
        m_address = nullptr;
        m_committed = false;
    } else if (IsReservedState(state)) {
        // Clean is the one way from a reserved state to a committed one. A slot whose memory was
        // kept skips the commit, so apart from the first byte it still holds the bytes of its
        // former tile.
        if (target == kSlotClean) {
            if (!m_committed) {
                if (!Platform::CommitMemory(m_address, kSlotBytes)) return false;
                m_committed = true;
            }
            m_address[0] = 0;
        } else if (!IsReservedState(target)) {
            return false;
        } else if (target == kSlotParked && m_committed) {
            Platform::DecommitMemory(m_address, kSlotBytes);
            m_committed = false;
        }
    } else if (target == kSlotParked) {
        // Parking gives the memory back from a committed state too. Going to available leaves
        // m_committed set, and changes among states 3 to 6 need no memory step.
        Platform::DecommitMemory(m_address, kSlotBytes);
        m_committed = false;
    }
    // Pairs with the acquire load in GetState, which can be called without the lock.
    m_state.store(target, std::memory_order_release);
    m_readOnce = false;
    return true;
}

bool CTileMemoryManager::CInternalTileInfo::SetState(int32_t state, bool atTail)
{
    // Setting the state a slot already has is useful: it succeeds and moves the slot to the head
    // or tail of its list. The old state is read before the change because it names the list to
    // unlink from.
    CGuard guard(*m_manager);
    const int32_t old = GetState();
    if (!ChangeState(state)) return false;
    m_manager->OnSlotStateChanged(this, old, atTail);
    if (state == kSlotDirty) m_manager->RequestSaving();
    return true;
}

bool CTileMemoryManager::CInternalTileInfo::IsDirty() const
{
    const int32_t state = GetState();
    return state == kSlotDirty || state == kSlotLockedDirty;
}

void CTileMemoryManager::CInternalTileInfo::SetDirty(bool dirty)
{
    // Changes the dirty half of the state and keeps the locked half: with true, 3 becomes 4 and 5
    // becomes 6. Reserved slots hold no tile and are left alone.
    CGuard guard(*m_manager);
    switch (GetState()) {
    case kSlotClean:
    case kSlotDirty: SetState(dirty ? kSlotDirty : kSlotClean, true); break;
    case kSlotLockedClean:
    case kSlotLockedDirty: SetState(dirty ? kSlotLockedDirty : kSlotLockedClean, true); break;
    default: break;
    }
}

void CTileMemoryManager::CInternalTileInfo::Detach()
{
    if (!m_owner) return;
    // The owner is told while the slot still carries its index. Its reference is then parked in
    // m_releaseLater, since dropping the last one here would destroy the owner under the lock.
    m_owner->ForgetTile(this);
    m_index.store(-1, std::memory_order_release);
    m_manager->ReleaseLater(std::move(m_owner));
    m_owner.Reset();
}

void CTileMemoryManager::CInternalTileInfo::ReleaseContent()
{
    // The owner goes at once, but memory that somebody has locked must stay valid. Such a slot is
    // marked with m_discard, and the last Unlock makes it available.
    CGuard guard(*m_manager);
    Detach();
    const int32_t state = GetState();
    if (IsLockedState(state)) {
        m_discard = true;
    } else if (IsCommittedState(state)) {
        SetState(kSlotAvailable, false);
        m_manager->Balance();
        m_manager->NotifyTileEvent();
    }
}

void CTileMemoryManager::CInternalTileInfo::Lock()
{
    CGuard guard(*m_manager);
    // The first lock changes the state; nested ones just count.
    if (m_lockCount++ != 0) return;
    int32_t state = GetState();
    if (IsReservedState(state)) {
        if (!SetState(kSlotClean, true)) {
            // The count is taken back before throwing, so a failed lock needs no unlock.
            --m_lockCount;
            m_manager->ThrowBadAllocException();
        }
        state = kSlotClean;
    }
    if (state == kSlotClean || state == kSlotDirty) {
        if (!SetState(state == kSlotClean ? kSlotLockedClean : kSlotLockedDirty, true)) {
            --m_lockCount;
            m_manager->ThrowException();
        }
    }
}

void CTileMemoryManager::CInternalTileInfo::Unlock()
{
    Unlock(EUnlock::Used);
}

void CTileMemoryManager::CInternalTileInfo::UnlockAfterSaving()
{
    Unlock(EUnlock::Saved);
}

void CTileMemoryManager::CInternalTileInfo::UnlockReadOnce()
{
    Unlock(EUnlock::ReadOnce);
}

void CTileMemoryManager::CInternalTileInfo::Unlock(EUnlock how)
{
    CGuard guard(*m_manager);
    // A surplus unlock is ignored, so the count cannot go below zero.
    if (m_lockCount == 0) return;
    const bool used = how != EUnlock::Saved;
    // Each unlock by a user advances the clock, also when other locks remain. The saver's unlock
    // does not, so saving leaves a tile's age as it was.
    if (used) m_lastUse = ++m_manager->m_useClock;
    if (--m_lockCount != 0) return;
    // The content was released while locked, so it is dropped even when dirty.
    if (m_discard) {
        m_discard = false;
        SetState(kSlotAvailable, false);
    } else {
        const int32_t state = GetState();
        if (state == kSlotLockedClean && how == EUnlock::ReadOnce) {
            SetState(kSlotClean, false); // the first to make room
            // Set after SetState, because a change of state clears the flag.
            m_readOnce = true;
        } else if (state == kSlotLockedClean) {
            // A tile saved ahead and not used since is done with: it makes room next.
            const bool done = !used && m_lastUse <= m_savedAt;
            // With m_savedAt 7, a tile last used at 7 or earlier is done with. A reader unlocking
            // it during the save sets m_lastUse to 8 or more, and the tile is then sorted in by
            // that use instead.
            SetState(kSlotClean, !done);
            if (done) m_manager->PlaceBehindReadOnce(this);
            else if (!used) m_manager->PlaceByLastUse(this);
        } else if (state == kSlotLockedDirty) {
            // Going back to dirty also requests saving, through SetState.
            SetState(kSlotDirty, true);
        }
    }
    // Locked slots cannot be parked, so an excess over the budget may have had to wait for this
    // unlock.
    m_manager->Balance();
    m_manager->NotifyTileEvent();
}

void CTileMemoryManager::CInternalTileInfo::EndLoading()
{
    // The flag is cleared under the lock so that a thread that has just seen it set cannot miss
    // the wake-up: it holds the lock from its check until it waits.
    CGuard guard(*m_manager);
    m_loading.store(false, std::memory_order_release);
    m_manager->NotifyTileEvent();
}

void CTileMemoryManager::CInternalTileInfo::BeginWriting()
{
    m_writing.store(true, std::memory_order_release);
}

void CTileMemoryManager::CInternalTileInfo::EndWriting()
{
    CGuard guard(*m_manager);
    m_writing.store(false, std::memory_order_release);
    m_manager->NotifyTileEvent();
}

// ---------------------------------------------------------------------------------------------
// Construction and the lock

uint32_t CTileMemoryManager::GetSlotLimit()
{
    // At least one slot, even if the platform reports no memory.
    return std::max<uint32_t>(1, Platform::GetTotalPhysicalMemoryMB());
}

// The array is sized by m_slotCount, which must therefore stay declared before m_slots.
CTileMemoryManager::CTileMemoryManager(uint32_t slotCount)
    : m_slotCount(std::min(slotCount, GetSlotLimit())), m_slots(std::make_unique<CInternalTileInfo[]>(m_slotCount))
{
    {
        CGuard guard(*this);
        for (uint32_t i = 0; i < m_slotCount; ++i) {
            m_slots[i].m_manager = this;
            // Stopping at the first failure keeps the reserved slots in one run from index 0 to
            // m_reservedCount - 1, which the later loops over the array rely on.
            if (!m_slots[i].SetState(kSlotAvailable, false)) break;
            m_reservedCount = i + 1;
        }
        m_budget = m_reservedCount;
    }
    m_savingThread = MakeCounted<CWorkerThread>();
    CError ignored;
    StartTaskThread(m_savingThread, ignored);
    // Without the thread no save task is made, and dirty tiles are written on demand alone.
    m_savingThreadStarted = !ignored.HasErrors();
}

CTileMemoryManager::~CTileMemoryManager()
{
    // Must come first: a running save task still uses the slots and the lock.
    StopSaving();
    m_savingThread.Reset();
    // Declared outside the block so that the owners are let go after the lock has been left.
    std::vector<CSmartPtr<ITileUser>> owners;
    {
        CGuard guard(*this);
        // The lists are emptied first because ChangeState, unlike SetState, does not unlink a
        // slot.
        for (auto& list : m_lists) list.Clear();
        for (uint32_t i = 0; i < m_slotCount; ++i) {
            m_slots[i].ChangeState(kSlotNoAddressSpace);
            if (m_slots[i].m_owner) owners.push_back(std::move(m_slots[i].m_owner));
        }
        owners.insert(owners.end(), std::make_move_iterator(m_releaseLater.begin()),
                      std::make_move_iterator(m_releaseLater.end()));
        m_releaseLater.clear();
    }
}

void CTileMemoryManager::EnterLock()
{
    m_lock.Lock();
    // The depth is guarded by the lock itself. The owner is recorded at the outermost level.
    if (m_lockDepth++ == 0) m_lockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CTileMemoryManager::LeaveLock()
{
    std::vector<CSmartPtr<ITileUser>> released;
    // A nested leave keeps the waiting owners for the outermost one, since the lock is still held
    // until then.
    if (--m_lockDepth == 0) {
        m_lockOwner.store(std::thread::id(), std::memory_order_relaxed);
        if (!m_releaseLater.empty()) released.swap(m_releaseLater);
    }
    m_lock.Unlock();
    // An owner whose last reference goes here closes its files outside the lock.
}

bool CTileMemoryManager::IsLockHeldByThisThread() const
{
    // Relaxed order is enough: a thread compares with its own id, which no other thread stores.
    return m_lockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CTileMemoryManager::ReleaseLater(CSmartPtr<ITileUser> owner)
{
    // Needs the lock held, which guards the vector and whose leaving empties it.
    if (owner) m_releaseLater.push_back(std::move(owner));
}

void CTileMemoryManager::WaitForTileEvent(CGuard&, std::chrono::milliseconds timeout)
{
    // The wait gives up one level of the recursive mutex. With a second level held, other threads
    // could not enter to cause the event.
    if (m_lockDepth != 1 || !IsLockHeldByThisThread())
        throw std::logic_error("tile memory: waiting needs the lock held exactly once");
    ++m_waiters;
    // Cleared before sleeping, because other threads enter the lock meanwhile and count from zero.
    // Both values are restored once the mutex is held again.
    m_lockDepth = 0;
    m_lockOwner.store(std::thread::id(), std::memory_order_relaxed);
    {
        // Adopts the mutex that the caller's guard already holds; the release() below hands it
        // back still locked. Wake-ups can be spurious, so callers must check their condition
        // again.
        std::unique_lock<std::recursive_mutex> lock(m_lock.Native(), std::adopt_lock);
        if (timeout.count() > 0) m_event.wait_for(lock, timeout);
        else m_event.wait(lock);
        lock.release();
    }
    m_lockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_lockDepth = 1;
    --m_waiters;
}

void CTileMemoryManager::NotifyTileEvent()
{
    if (m_waiters > 0) m_event.notify_all();
}

void CTileMemoryManager::OnSlotStateChanged(CInternalTileInfo* slot, int32_t oldState, bool atTail)
{
    // State 0 has no list, so a slot leaving it is not unlinked and one entering it is not linked.
    if (oldState >= kSlotAvailable && oldState <= kSlotLockedDirty) m_lists[oldState].Remove(slot);
    const int32_t state = slot->GetState();
    if (state >= kSlotAvailable && state <= kSlotLockedDirty) {
        if (atTail) m_lists[state].PushTail(slot);
        else m_lists[state].PushHead(slot);
    }
}

void CTileMemoryManager::PlaceBehindReadOnce(CInternalTileInfo* slot)
{
    CDoubleLinkList<CInternalTileInfo>& clean = m_lists[kSlotClean];
    // Taken out first so that the walk cannot meet the slot itself. With read-once slots R1 and R2
    // ahead of A, the order becomes R1, R2, slot, A.
    clean.Remove(slot);
    CInternalTileInfo* at = nullptr;
    for (CInternalTileInfo* next = clean.Head(); next && next->m_readOnce; next = next->m_next) at = next;
    clean.InsertAfter(at, slot);
}

void CTileMemoryManager::PlaceByLastUse(CInternalTileInfo* slot)
{
    CDoubleLinkList<CInternalTileInfo>& clean = m_lists[kSlotClean];
    clean.Remove(slot);
    // Searches from the most recently used end. Among last uses 3, 5 and 9, a slot last used at 6
    // lands between 5 and 9. Read-once slots stop the walk, so they stay in front.
    CInternalTileInfo* at = clean.Tail();
    while (at && !at->m_readOnce && at->m_lastUse > slot->m_lastUse) at = at->m_prev;
    clean.InsertAfter(at, slot);
}

// ---------------------------------------------------------------------------------------------
// Slots for owners

CTileMemoryManager::CInternalTileInfo* CTileMemoryManager::TakeReusableSlot()
{
    // Committing an available slot can fail; the search then falls through to a clean one, which
    // has its memory already.
    if (CInternalTileInfo* slot = m_lists[kSlotAvailable].Head()) {
        if (slot->SetState(kSlotClean, true)) return slot;
    }
    if (CInternalTileInfo* slot = m_lists[kSlotClean].Head()) {
        // The slot stays in the clean list without an owner, so the caller must lock it before
        // leaving the lock.
        slot->Detach();
        return slot;
    }
    return nullptr;
}

CTileMemoryManager::CInternalTileInfo* CTileMemoryManager::TakeParkedSlot()
{
    // May bring the slots in use above the budget; Balance parks the excess again once slots are
    // unlocked.
    CInternalTileInfo* slot = m_lists[kSlotParked].Head();
    return slot && slot->SetState(kSlotClean, true) ? slot : nullptr;
}

ITileInfo* CTileMemoryManager::AcquireSlot(ITileUser* owner, CTileLockReference& reference)
{
    return Acquire(owner, nullptr, true, reference).slot;
}

STileSlot CTileMemoryManager::FindOrAttachSlot(ITileUser* owner, ITileLookup& lookup, bool attach,
                                               CTileLockReference& reference)
{
    return Acquire(owner, &lookup, attach, reference);
}

STileSlot CTileMemoryManager::Acquire(ITileUser* owner, ITileLookup* lookup, bool attach, CTileLockReference& reference)
{
    // Done before searching, so that the slot given up can serve this very request.
    reference.Release();
    if (IsLockHeldByThisThread())
        throw std::logic_error("tile memory: slots are acquired without the tile memory lock held");

    CGuard guard(*this);
    int failures = 0;
    bool writeBackFailed = false;
    for (;;) {
        // Looked up again in each round: while the lock was left, another thread may have attached
        // the tile.
        if (lookup) {
            if (auto* found = static_cast<CInternalTileInfo*>(lookup->FindSlot())) {
                if (found->IsLoading() || found->IsWriting()) {
                    // No timeout here; EndLoading or EndWriting wakes the thread. The slot found
                    // may have changed hands by then, hence the fresh lookup.
                    WaitForTileEvent(guard);
                    continue;
                }
                reference = CTileLockReference(found);
                return {found, false};
            }
            if (!attach) return {};
        }

        CInternalTileInfo* slot = TakeReusableSlot();
        // A parked slot exceeds the budget, so it is used when there is no dirty tile to write
        // back or a write-back has just failed.
        if (!slot && (m_lists[kSlotDirty].Empty() || writeBackFailed)) slot = TakeParkedSlot();
        if (slot) return Attach(slot, owner, lookup, reference);

        if (!m_lists[kSlotDirty].Empty() && !writeBackFailed) {
            // Success does not hand over the slot: another thread may take it while the lock is
            // left, so the loop searches again.
            writeBackFailed = !WriteBackDirtySlot(guard);
            continue;
        }
        // Nothing to take: the slots are locked by their users, or being saved, or their writes
        // fail. A save under way frees slots by itself and is waited for without counting.
        const bool saving = !writeBackFailed && m_pendingSaves.load() > 0;
        // Lets the next round try a write-back again.
        writeBackFailed = false;
        WaitForTileEvent(guard, kAcquirePause);
        // Five counted waits of up to 10 ms each, so about 50 ms in all, before giving up. Waits
        // during a save or for another thread's loading do not count.
        if (!saving && ++failures >= kAcquireAttempts) ThrowBadAllocException();
    }
}

STileSlot CTileMemoryManager::Attach(CInternalTileInfo* slot, ITileUser* owner, ITileLookup* lookup,
                                     CTileLockReference& reference)
{
    slot->m_owner = owner;
    slot->m_index.store(-1, std::memory_order_release);
    slot->m_discard = false;
    reference = CTileLockReference(slot); // 3 becomes 5
    if (lookup) {
        // Once the lock is left, other threads can find the slot through the lookup; the flag
        // makes them wait until the caller has filled it.
        slot->m_loading.store(true, std::memory_order_release);
        try {
            lookup->AttachSlot(slot);
        } catch (...) {
            slot->m_loading.store(false, std::memory_order_release);
            // Comes before the unlock: the slot is marked for discarding while locked, so the
            // release makes it available instead of leaving it clean with an owner.
            slot->ReleaseContent();
            reference.Release();
            NotifyTileEvent();
            throw;
        }
    }
    return {slot, lookup != nullptr};
}

STileSlot CTileMemoryManager::TryAttachSlot(ITileUser* owner, ITileLookup& lookup, CTileLockReference& reference)
{
    reference.Release();
    CGuard guard(*this);
    if (lookup.FindSlot()) return {};
    const uint32_t locked = m_lists[kSlotLockedClean].Count() + m_lists[kSlotLockedDirty].Count();
    const uint32_t budget = GetUsableBudget();
    // With a usable budget of 64 the reserve is 8, so no slot is given once 56 are locked. With 16
    // the minimum of 4 applies, and the limit is 12.
    if (locked + std::max<uint32_t>(4, budget / 8) >= budget) return {};
    CInternalTileInfo* slot = TakeReusableSlot();
    return slot ? Attach(slot, owner, &lookup, reference) : STileSlot{};
}

bool CTileMemoryManager::WriteBackDirtySlot(CGuard& guard)
{
    CInternalTileInfo* slot = m_lists[kSlotDirty].Head();
    return slot && WriteBackDirtySlot(guard, slot);
}

bool CTileMemoryManager::WriteBackDirtySlot(CGuard& guard, CInternalTileInfo* slot)
{
    // The counted reference keeps the owner alive while the lock is left. The guard must be the
    // lock's one level, or its Unlock would not let other threads in.
    CSmartPtr<ITileUser> owner = slot->m_owner;
    if (!owner) { // a dirty tile without an owner has nowhere to go
        slot->SetState(kSlotAvailable, false);
        return true;
    }

    CTileLockReference hold(slot); // 4 becomes 6: nobody takes or releases it during the write
    // Cleared before writing, so that a change made during the write marks the tile dirty again
    // and is not lost.
    slot->SetDirty(false);         // and 5
    slot->BeginWriting();          // nobody else locks it until the write has ended
    CIOStatus status(EIOStatus::Failed, 0);
    for (int attempt = 1; attempt <= kWriteBackAttempts; ++attempt) {
        // The pause comes before each retry and outside the lock. Fifteen attempts make at most 14
        // pauses of 100 ms, 1.4 seconds in all.
        if (attempt > 1) {
            guard.Unlock();
            g_writeBackPause.load()(kWriteBackPause);
            guard.Lock();
        }
        if (slot->m_owner != owner) { // released meanwhile: nothing left to write
            status = CIOStatus();
            break;
        }
        CSmartPtr<CAsynchronousIO> request = owner->WriteTileAsync(slot, 2); // no retries inside
        if (!request) {
            status = CIOStatus(EIOStatus::Failed, 0);
            break;
        }
        guard.Unlock();
        request->Complete();
        status = request->GetError();
        request.Reset();
        guard.Lock();
        // Success and lasting errors end the loop; just a passing shortage is worth another
        // attempt.
        if (!IsPassingShortage(status)) break;
    }

    const bool written = status.IsSuccess();
    // Marked dirty again before the hold is released, so the tile cannot be taken as clean. The
    // unlock puts it at the tail of the dirty list, and the next write-back starts with another
    // tile if there is one.
    if (!written) slot->SetDirty(true);
    slot->EndWriting();
    hold.Release(); // 5 becomes 3 (6 becomes 4 when it was changed meanwhile, or when it failed)
    // Checked afresh because the unlock runs Balance, which may have parked the slot. Otherwise
    // the unlock counted as a use and put it at the tail, so it is moved to the head.
    if (written && slot->GetState() == kSlotClean && slot->m_owner == owner)
        slot->SetState(kSlotClean, false); // the next slot to be taken
    if (!written) {
        // The owner's handler runs, and its reference is dropped, without the lock.
        guard.Unlock();
        owner->OnTileWriteError(slot, status);
        owner.Reset();
        guard.Lock();
    } else {
        ReleaseLater(std::move(owner));
    }
    return written;
}

bool CTileMemoryManager::WriteBackOwnerSlots(ITileUser* owner)
{
    if (!owner) return true;
    CGuard guard(*this);
    for (;;) {
        // Each write leaves the lock, so the list is searched afresh.
        CInternalTileInfo* slot = m_lists[kSlotDirty].Head();
        while (slot && slot->m_owner.Get() != owner) slot = slot->m_next;
        if (!slot) break;
        // Stops at the first failure; going on would find the same dirty tile again and never end.
        // The owner's other dirty tiles stay as they are.
        if (!WriteBackDirtySlot(guard, slot)) return false;
    }
    ReleaseOwnerSlots(owner, false);
    return true;
}

void CTileMemoryManager::ReleaseOwnerSlots(ITileUser* owner, bool all)
{
    CGuard guard(*this);
    // Walks the array instead of a list, since ReleaseContent relinks slots on the way.
    for (uint32_t i = 0; i < m_reservedCount; ++i) {
        CInternalTileInfo& slot = m_slots[i];
        // Slots without an owner hold null, so a null argument must not match them.
        if (slot.m_owner.Get() != owner || !owner) continue;
        const int32_t state = slot.GetState();
        if (state == kSlotClean || (all && IsCommittedState(state))) slot.ReleaseContent();
    }
}

// ---------------------------------------------------------------------------------------------
// Budget

uint32_t CTileMemoryManager::GetBudget()
{
    CGuard guard(*this);
    return m_budget;
}

void CTileMemoryManager::SetBudget(uint32_t slots)
{
    CGuard guard(*this);
    m_budget = std::min(slots, m_reservedCount);
    Balance();
}

uint32_t CTileMemoryManager::GetReservedCount()
{
    CGuard guard(*this);
    return m_reservedCount;
}

uint32_t CTileMemoryManager::GetSlotCount(int32_t state)
{
    CGuard guard(*this);
    if (state == kSlotNoAddressSpace) {
        // Slots without address space are in no list and are counted as the remainder: of 100
        // slots with 90 in lists, 10.
        uint32_t inLists = 0;
        for (int32_t s = kSlotAvailable; s <= kSlotLockedDirty; ++s) inLists += m_lists[s].Count();
        return m_slotCount - inLists;
    }
    return state > kSlotNoAddressSpace && state <= kSlotLockedDirty ? m_lists[state].Count() : 0;
}

void CTileMemoryManager::LendSlots(uint32_t count)
{
    CGuard guard(*this);
    m_lent += count;
    Balance();
}

void CTileMemoryManager::ReturnSlots(uint32_t count)
{
    CGuard guard(*this);
    // Returning more than was lent brings the loan to zero instead of wrapping around.
    m_lent -= std::min(count, m_lent);
    Balance();
}

uint32_t CTileMemoryManager::GetUsableBudget()
{
    CGuard guard(*this);
    // With a budget of 100, 30 lent slots leave 70, but 70 lent slots leave 50, as at most half is
    // given up.
    return m_budget - std::min(m_lent, m_budget / 2);
}

CTileMemoryLoan::CTileMemoryLoan(CTileMemoryManager* manager, size_t bytes)
    : m_manager(manager), m_slots(uint32_t((bytes + CTileMemoryManager::kSlotBytes - 1) / CTileMemoryManager::kSlotBytes))
{
    // The count is fixed at construction, so the destructor returns exactly what was lent. The
    // counted manager reference keeps the manager alive until then.
    if (m_manager && m_slots > 0) m_manager->LendSlots(m_slots);
}

CTileMemoryLoan::~CTileMemoryLoan()
{
    if (m_manager && m_slots > 0) m_manager->ReturnSlots(m_slots);
}

void CTileMemoryManager::Balance()
{
    CGuard guard(*this);
    // Counts the slots outside the parked state. It is worked out anew for each test, because
    // every step below changes it.
    auto active = [this] { return m_reservedCount - m_lists[kSlotParked].Count(); };
    const uint32_t budget = GetUsableBudget();
    // Available slots go first because they hold no tile; clean tiles follow from the head of
    // their list. With 12 active, a budget of 10 and one available slot, that slot and one clean
    // tile go.
    while (!m_lists[kSlotAvailable].Empty() && active() > budget) {
        if (!m_lists[kSlotAvailable].Head()->SetState(kSlotParked, true)) break;
    }
    while (!m_lists[kSlotClean].Empty() && active() > budget) {
        CInternalTileInfo* slot = m_lists[kSlotClean].Head();
        slot->Detach();
        if (!slot->SetState(kSlotParked, true)) break;
    }
    // What remains over the budget is dirty or locked, or could not be parked. Saving can turn
    // dirty tiles into clean ones for a later call to park.
    if (active() > budget) RequestSaving();
    bool unparked = false;
    // Unparked slots get no memory yet; it is committed when they are taken. The loop stops at the
    // budget, so it does not undo the parking above.
    while (!m_lists[kSlotParked].Empty() && active() < budget) {
        if (!m_lists[kSlotParked].Head()->SetState(kSlotAvailable, true)) break;
        unparked = true;
    }
    if (unparked) NotifyTileEvent();
}

// ---------------------------------------------------------------------------------------------
// Saving

uint32_t CTileMemoryManager::GetSavingThreshold(uint32_t total, bool savingActive)
{
    const double factor = savingActive ? 0.9 : 0.1;
    // For 100 slots saving starts below 10 reusable ones and goes on until 90. For 20 slots the
    // starting value would be 2, so the minimum of 4 applies.
    return std::max<uint32_t>(4, static_cast<uint32_t>(factor * total + 0.99));
}

void CTileMemoryManager::RequestSaving()
{
    // The counter is a gate: the caller that raises it from 0 to 1 goes on, others take their step
    // back. A request turned away here is made up for by OnSaveTaskDone, which asks again after a
    // successful task.
    if (AtomicIncrement(m_pendingSaves) != 1) { // a save task is queued or running
        AtomicDecrement(m_pendingSaves);
        return;
    }
    CSmartPtr<CSaveTileTask> task;
    try {
        task = MakeSaveTask(true);
    } catch (...) {
        task.Reset();
    }
    if (!task) {
        AtomicDecrement(m_pendingSaves);
        return;
    }
    try {
        m_savingThread->AddTask(task);
    } catch (...) {
        // Not queued: the task's destructor checks its writes and reports its end.
    }
}

CSmartPtr<CSaveTileTask> CTileMemoryManager::MakeSaveTask(bool scheduling)
{
    if (!scheduling) return nullptr;
    CGuard guard(*this);
    if (m_closing || !m_savingThreadStarted || m_lists[kSlotDirty].Empty()) return nullptr;

    // Parked slots are left out, so the thresholds follow the slots in use.
    const uint32_t total = m_lists[kSlotAvailable].Count() + m_lists[kSlotClean].Count() +
                           m_lists[kSlotDirty].Count() + m_lists[kSlotLockedClean].Count() +
                           m_lists[kSlotLockedDirty].Count();
    const uint32_t reusable = m_lists[kSlotAvailable].Count() + m_lists[kSlotClean].Count();
    if (reusable >= GetSavingThreshold(total, m_savingActive)) {
        m_savingActive = false;
        return nullptr;
    }
    m_savingActive = true;
    CSmartPtr<CSaveTileTask> task = MakeCounted<CSaveTileTask>(this);
    // Takes the head afresh each time, so StartTileWrite has to move the slot out of the dirty
    // list.
    for (int i = 0; i < kTilesPerSaveTask && !m_lists[kSlotDirty].Empty(); ++i) {
        CInternalTileInfo* slot = m_lists[kSlotDirty].Head();
        CSmartPtr<ITileUser> owner = slot->m_owner;
        if (!owner) {
            slot->SetState(kSlotAvailable, false);
            continue;
        }
        // Stamped when the write starts; Unlock compares it with the last use to see whether
        // anybody needed the tile meanwhile.
        slot->m_savedAt = m_useClock;
        if (!task->StartTileWrite(owner, slot, kRetryResourceShortage)) {
            owner->OnTileWriteError(slot, CIOStatus(EIOStatus::Failed, 0));
            break;
        }
    }
    return task->GetTileCount() > 0 ? task : nullptr;
}

void CTileMemoryManager::MakeIdleSaveTask()
{
    MakeSaveTask(false);
}

void CTileMemoryManager::OnSaveTaskDone(bool allWritten)
{
    // Must precede RequestSaving below, which would otherwise find the gate closed and queue
    // nothing.
    AtomicDecrement(m_pendingSaves);
    {
        CGuard guard(*this);
        NotifyTileEvent();
        // Go on with the next batch while saving is due; after a failure wait for the next change.
        if (allWritten) RequestSaving();
    }
    NotifyTileSaved();
}

bool CTileMemoryManager::IsClosing()
{
    CGuard guard(*this);
    return m_closing;
}

void CTileMemoryManager::StopSaving()
{
    // Stopping lets the running task end, and the end of a task takes this lock; holding it here
    // would block both threads.
    if (IsLockHeldByThisThread())
        throw std::logic_error("tile memory: saving is stopped without the tile memory lock held");
    bool first;
    {
        CGuard guard(*this);
        first = !m_closing;
        m_closing = true;
    }
    // One caller alone gets to stop the thread, after the guard has gone.
    if (first && m_savingThread) m_savingThread->Stop();
}

// ---------------------------------------------------------------------------------------------
// Exceptions

void CTileMemoryManager::ReleaseSlots()
{
    // Errors are swallowed so that the caller's own exception is the one thrown.
    try {
        CGuard guard(*this);
        // At most 100 clean tiles are given up per call. Their slots become available and keep
        // their memory.
        for (int released = 0; released < 100 && !m_lists[kSlotClean].Empty(); ++released) {
            CInternalTileInfo* slot = m_lists[kSlotClean].Head();
            slot->Detach();
            slot->SetState(kSlotAvailable, false);
        }
        // Dirty tiles are not written here (that would wait for a file under the lock): the saving
        // thread writes them.
        if (!m_lists[kSlotDirty].Empty()) RequestSaving();
        NotifyTileEvent();
    } catch (...) {
    }
}

void CTileMemoryManager::ThrowBadAllocException()
{
    // Slots are freed before throwing, so that a later attempt has a better chance.
    ReleaseSlots();
    throw CTileManagerBadAllocException();
}

void CTileMemoryManager::ThrowException()
{
    ReleaseSlots();
    throw CTileManagerException();
}

void CTileMemoryManager::ThrowIOException()
{
    ReleaseSlots();
    throw CTileManagerIOException();
}

void CTileMemoryManager::CollectAddressSpaceStatistics(Platform::CAddressSpaceStatistics& statistics)
{
    CGuard guard(*this);
    statistics.Reset();
    for (uint32_t i = 0; i < m_reservedCount; ++i) {
        // Parked slots are included, since they keep their address space.
        if (void* address = m_slots[i].GetData()) statistics.AddRegion(reinterpret_cast<uintptr_t>(address));
    }
}

} // namespace Vantor
