// CTileLockReference: one lock on a tile memory slot plus a counted reference to the slot's
// manager, which keeps the manager alive while the slot is locked.
//
// Making one from a slot locks it (and may throw the manager's exceptions); a copy takes a further
// lock; releasing unlocks and then drops the manager; assigning releases the old lock first.
// One thread uses a reference at a time.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/imagestore/TileSlots.h"

namespace Vantor {

class CTileLockReference {
public:
    CTileLockReference() noexcept = default;
    // Null gives an empty reference.
    explicit CTileLockReference(ITileInfo* slot);
    CTileLockReference(const CTileLockReference& other);
    CTileLockReference(CTileLockReference&& other) noexcept;
    CTileLockReference& operator=(const CTileLockReference& other);
    CTileLockReference& operator=(CTileLockReference&& other) noexcept;
    ~CTileLockReference();

    // Unlocks the slot and drops the manager; nothing when empty.
    void Release() noexcept;
    // The same for the writer that saved the tile (ITileInfo::UnlockAfterSaving).
    void ReleaseAfterSaving() noexcept;
    // The same for a reader done with the tile (ITileInfo::UnlockReadOnce).
    void ReleaseReadOnce() noexcept;

    ITileInfo* GetSlot() const noexcept { return m_slot; }
    explicit operator bool() const noexcept { return m_slot != nullptr; }

private:
    CSmartPtr<CTileMemoryManager> m_manager;
    ITileInfo* m_slot = nullptr;
};

} // namespace Vantor
