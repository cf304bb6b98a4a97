// The two sides of a tile memory slot: ITileUser, the owner of tiles (a bitmap's tile store), and
// ITileInfo, one 1 MiB slot of the tile memory manager (TileMemoryManager.h) that holds one tile.
//
// Slot states: 0 no address space; 1 available (reserved; keeps the memory of a tile that went);
// 2 parked (reserved, outside the budget, no memory); 3 clean and 4 dirty (committed, unlocked);
// 5 clean and 6 dirty (committed, locked).
// A locked slot is never taken from its owner nor written behind its back; a dirty slot is written
// to its owner's scratch file before its memory is reused.
//
// A slot being written to its owner's file is held by its writer; any other locker waits until the
// write has ended (its memory is read by the transfer), so a tile is never changed while it is
// written.
//
// Every state change runs under the manager's lock; GetState, IsDirty, GetIndex, IsLoading and
// IsWriting may be read without it (they are atomic).
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/foundation/files/IOStatus.h"

#include <cstdint>

namespace Vantor {

class CTileMemoryManager;
class ITileInfo;

enum ETileSlotState : int32_t {
    kSlotNoAddressSpace = 0,
    kSlotAvailable = 1,
    kSlotParked = 2,
    kSlotClean = 3,
    kSlotDirty = 4,
    kSlotLockedClean = 5,
    kSlotLockedDirty = 6,
};

class ITileUser : public CRefCount {
public:
    // Under the manager's lock: the slot no longer holds a tile of this owner (its index is still
    // set while this runs).
    virtual void ForgetTile(ITileInfo* slot) = 0;
    // Under the manager's lock: starts writing the slot's tile to its place in the owner's files
    // (already open) and returns the request, or null when it could not be started. Must neither
    // wait for the write nor open a file.
    virtual CSmartPtr<CAsynchronousIO> WriteTileAsync(ITileInfo* slot, uint32_t retryFlags) = 0;
    // A write of the slot's tile failed for good; the slot is dirty again, so nothing is lost.
    // Called with or without the manager's lock.
    virtual void OnTileWriteError(ITileInfo* slot, CIOStatus error) = 0;
};

class ITileInfo {
public:
    // The slot's 1 MiB; null in state 0.
    virtual void* GetData() const = 0;
    virtual CTileMemoryManager* GetManager() const = 0;
    virtual int32_t GetState() const = 0;
    // Moves the slot to the state and to the tail (or head) of that state's list; false when the
    // transition is not possible or its memory step failed.
    virtual bool SetState(int32_t state, bool atTail) = 0;
    virtual bool IsDirty() const = 0;
    // 3 and 4 become 4 or 3, 5 and 6 become 6 or 5; other states are left alone.
    virtual void SetDirty(bool dirty) = 0;
    // The owner's number for the tile in the slot; -1 when none.
    virtual void SetIndex(int32_t index) = 0;
    virtual int32_t GetIndex() const = 0;
    // Detaches the slot from its owner without writing it; a locked slot gives up its memory at its
    // last unlock, an unlocked one at once.
    virtual void ReleaseContent() = 0;
    // Counted: the first lock commits the slot when needed and makes it 5 or 6 (throwing
    // CTileManagerBadAllocException or CTileManagerException); the last unlock makes it 3 or 4.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Unlock by the writer that saved the tile: it does not count as a use. A clean slot nobody
    // used since the save began goes to the head of the clean slots (it is taken first); one used
    // meanwhile takes its place by that use.
    virtual void UnlockAfterSaving() = 0;
    // Unlock by a reader that will not come back to the tile (a pass over a whole image): a clean
    // slot goes to the head of the clean slots, before any other.
    virtual void UnlockReadOnce() = 0;
    // True from the moment a slot is attached to a tile until its loader calls EndLoading; a second
    // locker of the tile waits for it (CTileMemoryManager::FindOrAttachSlot).
    virtual bool IsLoading() const = 0;
    virtual void EndLoading() = 0;
    // True from BeginWriting (under the manager's lock, by the writer holding the slot locked, before
    // the write starts) until EndWriting (once the write has ended); a second locker of the tile
    // waits for it.
    virtual bool IsWriting() const = 0;
    virtual void BeginWriting() = 0;
    virtual void EndWriting() = 0;

protected:
    virtual ~ITileInfo() = default;
};

// The side of the tile memory manager that a save task reports to.
class IQueueAsynchronousTileSavingTask : public CRefCount {
public:
    // The save task has ended and unlocked its slots; allWritten is false when a write failed.
    virtual void OnSaveTaskDone(bool allWritten) = 0;
};

// What a tile store tells the manager to find or attach one tile in one step under the lock.
class ITileLookup {
public:
    // Under the manager's lock: the slot that holds the tile now, or null.
    virtual ITileInfo* FindSlot() = 0;
    // Under the manager's lock: the new slot holds the tile from now on (set its index, add it to
    // the held slots). May throw; the slot is then given back.
    virtual void AttachSlot(ITileInfo* slot) = 0;

protected:
    ~ITileLookup() = default;
};

} // namespace Vantor
