// CSaveTileTask ("SaveTile"): one batch of tile writes, made by the tile memory manager under its
// lock and run on its saving thread.
//
// Each tile is marked clean and its write started when it is added; its slot stays locked until
// the task ends, so it can be neither taken nor released meanwhile, and marked as being written
// until its own write has ended, so nobody else locks it while the transfer reads its memory. The
// run waits for the writes one after the other, in the order they were started, outside the
// manager's lock; a tile whose write failed is marked dirty again (the owner hears of failures
// other than passing shortages), so nothing is lost. Then the slots are unlocked and the manager
// is told. A task dropped unrun (the saving thread stopped) does the same when it
// is destroyed.
#pragma once

#include "engine/foundation/Task.h"
#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/imagestore/TileLockReference.h"
#include "engine/imagestore/TileSlots.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CSaveTileTask : public CTask {
public:
    explicit CSaveTileTask(IQueueAsynchronousTileSavingTask* queue);
    ~CSaveTileTask() override;

    // Under the manager's lock: marks the slot clean and starts the owner's write with the retry
    // flags. False when the write could not be started; the slot is then dirty again.
    bool StartTileWrite(ITileUser* owner, ITileInfo* slot, uint32_t retryFlags);
    // Keeps the slot locked with its write until the task ends; false without a request.
    bool AddTile(ITileUser* owner, ITileInfo* slot, CSmartPtr<CAsynchronousIO> request);
    size_t GetTileCount() const { return m_entries.size(); }

protected:
    void DoRun() override;

private:
    struct SEntry {
        ITileInfo* slot;
        CTileLockReference lock;
        CSmartPtr<ITileUser> owner;
        CSmartPtr<CAsynchronousIO> request;
    };

    void Finish();

    CSmartPtr<IQueueAsynchronousTileSavingTask> m_queue;
    std::vector<SEntry> m_entries;
    bool m_finished = false;
};

// A failure that goes away by itself (memory or other system resources short for a moment).
bool IsPassingShortage(const CIOStatus& status);

} // namespace Vantor
