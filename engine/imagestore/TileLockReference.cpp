/*
 * Ties one lock on a slot to the lifetime of one object. Locking happens in the constructor that
 * takes a slot, and copies go back through it; moves hand over slot and manager without touching
 * the lock count. The three release methods differ in the unlock they call. Each clears the slot
 * pointer first and drops the manager last, because the manager owns the slot's storage.
 */
#include "engine/imagestore/TileLockReference.h"

#include "engine/imagestore/TileMemoryManager.h"

#include <utility>

namespace Vantor {

CTileLockReference::CTileLockReference(ITileInfo* slot)
{
    if (!slot) return;
    CSmartPtr<CTileMemoryManager> manager(slot->GetManager());
    slot->Lock(); // may throw: then this reference stays empty
    m_manager = std::move(manager);
    m_slot = slot;
}

CTileLockReference::CTileLockReference(const CTileLockReference& other) : CTileLockReference(other.m_slot) {}

CTileLockReference::CTileLockReference(CTileLockReference&& other) noexcept
    : m_manager(std::move(other.m_manager)), m_slot(std::exchange(other.m_slot, nullptr))
{
}

CTileLockReference& CTileLockReference::operator=(const CTileLockReference& other)
{
    if (this == &other) return *this;
    // The other reference keeps its own lock, so a slot shared by both cannot become unlocked
    // here. If the new lock throws, this reference stays empty.
    Release();
    *this = CTileLockReference(other.m_slot);
    return *this;
}

CTileLockReference& CTileLockReference::operator=(CTileLockReference&& other) noexcept
{
    if (this == &other) return *this;
    Release();
    m_manager = std::move(other.m_manager);
    m_slot = std::exchange(other.m_slot, nullptr);
    return *this;
}

CTileLockReference::~CTileLockReference()
{
    Release();
}

void CTileLockReference::Release() noexcept
{
    if (ITileInfo* slot = std::exchange(m_slot, nullptr)) slot->Unlock();
    m_manager.Reset();
}

void CTileLockReference::ReleaseAfterSaving() noexcept
{
    if (ITileInfo* slot = std::exchange(m_slot, nullptr)) slot->UnlockAfterSaving();
    m_manager.Reset();
}

void CTileLockReference::ReleaseReadOnce() noexcept
{
    if (ITileInfo* slot = std::exchange(m_slot, nullptr)) slot->UnlockReadOnce();
    m_manager.Reset();
}

} // namespace Vantor
