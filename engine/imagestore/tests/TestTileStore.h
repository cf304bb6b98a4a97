// A small tile owner for the tests of the tile memory manager: tiles of one full slot each, kept in
// one scratch file, found or attached in one step under the manager's lock and loaded outside it.
// Each tile's content is a pattern of its number and a generation, so a tile that comes back
// wrong, stale or void is seen at once.
#pragma once

#include "engine/foundation/files/TemporaryFile.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace TileTesting {

using namespace Vantor;

inline constexpr uint32_t kTileBytes = CTileMemoryManager::kSlotBytes;

inline void FillPattern(void* data, uint32_t tile, uint32_t generation)
{
    auto* words = static_cast<uint64_t*>(data);
    const uint64_t seed = (uint64_t(tile) << 32) | generation;
    for (size_t i = 0; i < kTileBytes / 8; ++i) words[i] = seed ^ (i * 0x9E3779B97F4A7C15ull);
}

inline bool HasPattern(const void* data, uint32_t tile, uint32_t generation)
{
    const auto* words = static_cast<const uint64_t*>(data);
    const uint64_t seed = (uint64_t(tile) << 32) | generation;
    for (size_t i = 0; i < kTileBytes / 8; ++i)
        if (words[i] != (seed ^ (i * 0x9E3779B97F4A7C15ull))) return false;
    return true;
}

class CTestTileStore : public ITileUser {
public:
    CTestTileStore(CTileMemoryManager* manager, uint32_t tiles)
        : m_manager(manager), m_slots(tiles, nullptr), m_written(tiles, false)
    {
        m_file.SetLength(uint64_t(tiles) * kTileBytes);
    }

    // Gives up every slot without writing (the owner's end); the slots stop referring to it.
    void Close() { m_manager->ReleaseOwnerSlots(this, true); }

    // The tile locked into the reference; null without load when it is not in memory.
    ITileInfo* LockTile(uint32_t tile, CTileLockReference& reference, bool load = true)
    {
        struct SLookup : ITileLookup {
            CTestTileStore& store;
            uint32_t tile;
            SLookup(CTestTileStore& s, uint32_t t) : store(s), tile(t) {}
            ITileInfo* FindSlot() override { return store.m_slots[tile]; }
            void AttachSlot(ITileInfo* slot) override
            {
                slot->SetIndex(int32_t(tile));
                store.m_slots[tile] = slot;
                ++store.attaches;
            }
        } lookup(*this, tile);

        const STileSlot found = m_manager->FindOrAttachSlot(this, lookup, load, reference);
        if (!found.mustLoad) return found.slot;
        bool written;
        {
            CTileMemoryManager::CGuard guard(*m_manager);
            written = m_written[tile];
        }
        if (const int delay = loadDelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        CIOStatus status;
        if (written) status = m_file.Read(uint64_t(tile) * kTileBytes, found.slot->GetData(), kTileBytes);
        else std::memset(found.slot->GetData(), 0, kTileBytes);
        if (status.IsFailure()) {
            found.slot->ReleaseContent();
            found.slot->EndLoading();
            reference.Release();
            m_manager->ThrowIOException();
        }
        found.slot->EndLoading();
        return found.slot;
    }

    void WriteTile(uint32_t tile, uint32_t generation)
    {
        CTileLockReference reference;
        ITileInfo* slot = LockTile(tile, reference);
        FillPattern(slot->GetData(), tile, generation);
        slot->SetDirty(true);
    }

    bool TileHas(uint32_t tile, uint32_t generation)
    {
        CTileLockReference reference;
        ITileInfo* slot = LockTile(tile, reference);
        return HasPattern(slot->GetData(), tile, generation);
    }

    bool IsWritten(uint32_t tile)
    {
        CTileMemoryManager::CGuard guard(*m_manager);
        return m_written[tile];
    }
    bool IsHeld(uint32_t tile)
    {
        CTileMemoryManager::CGuard guard(*m_manager);
        return m_slots[tile] != nullptr;
    }

    void ForgetTile(ITileInfo* slot) override
    {
        const int32_t tile = slot->GetIndex();
        if (tile >= 0 && size_t(tile) < m_slots.size() && m_slots[tile] == slot) m_slots[tile] = nullptr;
    }

    CSmartPtr<CAsynchronousIO> WriteTileAsync(ITileInfo* slot, uint32_t retryFlags) override
    {
        const int32_t tile = slot->GetIndex();
        m_written[tile] = true;
        ++writesStarted;
        return m_file.WriteAsync(retryFlags, uint64_t(tile) * kTileBytes, slot->GetData(), kTileBytes);
    }

    void OnTileWriteError(ITileInfo*, CIOStatus) override { ++writeErrors; }

    std::atomic<int> writesStarted{0};
    std::atomic<int> writeErrors{0};
    std::atomic<int> attaches{0};
    std::atomic<int> loadDelayMs{0}; // a slow disk: widens the window of a tile's loading

private:
    CTileMemoryManager* m_manager;
    CTemporaryFile m_file;
    std::vector<ITileInfo*> m_slots; // under the manager's lock
    std::vector<bool> m_written;     // under the manager's lock
};

// Holds a store and closes it at the end of the test.
class CStoreHolder {
public:
    CStoreHolder(CTileMemoryManager* manager, uint32_t tiles) : store(MakeCounted<CTestTileStore>(manager, tiles)) {}
    ~CStoreHolder() { store->Close(); }
    CTestTileStore* operator->() const { return store.Get(); }
    CSmartPtr<CTestTileStore> store;
};

} // namespace TileTesting
