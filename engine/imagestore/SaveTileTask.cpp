#include "engine/imagestore/SaveTileTask.h"

#include <utility>

namespace Vantor {

bool IsPassingShortage(const CIOStatus& status)
{
    return status.Kind() == EIOStatus::NotEnoughMemory || status.Kind() == EIOStatus::NoSystemResources;
}

CSaveTileTask::CSaveTileTask(IQueueAsynchronousTileSavingTask* queue) : CTask("SaveTile"), m_queue(queue) {}

CSaveTileTask::~CSaveTileTask()
{
    if (!m_finished && !m_entries.empty()) Finish();
}

bool CSaveTileTask::StartTileWrite(ITileUser* owner, ITileInfo* slot, uint32_t retryFlags)
{
    CTileLockReference hold(slot);
    slot->SetDirty(false); // clean before the write: a change made after it dirties it again
    slot->BeginWriting();
    CSmartPtr<CAsynchronousIO> request = owner->WriteTileAsync(slot, retryFlags);
    if (!request) {
        slot->SetDirty(true); // never written: keep it dirty
        slot->EndWriting();
        hold.ReleaseAfterSaving();
        return false;
    }
    const bool added = AddTile(owner, slot, std::move(request));
    hold.ReleaseAfterSaving();
    return added;
}

bool CSaveTileTask::AddTile(ITileUser* owner, ITileInfo* slot, CSmartPtr<CAsynchronousIO> request)
{
    if (!request) return false;
    m_entries.push_back(SEntry{slot, CTileLockReference(slot), CSmartPtr<ITileUser>(owner), std::move(request)});
    return true;
}

void CSaveTileTask::DoRun()
{
    Finish();
}

void CSaveTileTask::Finish()
{
    m_finished = true;
    // One at a time, so that a tile whose write has ended can be locked again at once.
    bool allWritten = true;
    for (SEntry& entry : m_entries) {
        entry.request->Complete();
        const CIOStatus status = entry.request->GetError();
        if (status.IsFailure()) {
            allWritten = false;
            entry.slot->SetDirty(true);
        }
        entry.slot->EndWriting();
        if (status.IsFailure() && !IsPassingShortage(status)) entry.owner->OnTileWriteError(entry.slot, status);
    }
    // Written tiles do not count as used: those nobody used meanwhile go to the head of the clean
    // slots, the oldest first in line.
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) entry->lock.ReleaseAfterSaving();
    // The queue (the manager) may lose its last reference with the entries' locks: keep it for the
    // report.
    CSmartPtr<IQueueAsynchronousTileSavingTask> queue = std::move(m_queue);
    m_entries.clear();
    if (queue) queue->OnSaveTaskDone(allWritten);
}

} // namespace Vantor
