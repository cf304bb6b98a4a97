#include "engine/imagestore/BitmapTileStore.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/SaveTileTask.h"
#include "engine/imagestore/TileHelpers.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace Vantor {

namespace {

constexpr int kReadAttempts = 15;
constexpr std::chrono::milliseconds kReadPause{100};

} // namespace

// Finds the tile's slot or takes a new one for it, under the manager's lock; notes what the
// loader needs to know while the lock is held.
class CBitmapTileStore::CLookup final : public ITileLookup {
public:
    CLookup(CBitmapTileStore& store, uint32_t index) : m_store(store), m_index(index) {}

    ITileInfo* FindSlot() override
    {
        ITileInfo* slot = m_store.m_slotOfTile[m_index];
        held = slot != nullptr;
        return slot;
    }
    void AttachSlot(ITileInfo* slot) override
    {
        slot->SetIndex(int32_t(m_index));
        m_store.m_slotOfTile[m_index] = slot;
        ++m_store.m_heldCount;
        closing = m_store.m_manager->IsClosing();
        written = m_store.IsMarked(m_index);
        if (written) fileSlot = m_store.m_fileSlots[m_index] - 1;
    }

    bool held = false;
    bool closing = false;
    bool written = false;
    uint32_t fileSlot = 0;

private:
    CBitmapTileStore& m_store;
    uint32_t m_index;
};

CBitmapTileStore::CBitmapTileStore(CTileMemoryManager* manager, PixelKind kind, uint32_t tileBytes, uint32_t tileCount)
    : m_kind(kind),
      m_tileBytes(tileBytes),
      m_tileCount(tileCount),
      m_tilesPerFile(tileBytes ? uint32_t(kMaximumFileBytes / tileBytes) : 0),
      m_manager(manager),
      m_slotOfTile(tileCount, nullptr),
      m_written((size_t(tileCount) + 7) / 8, 0),
      m_fileSlots(tileCount, 0)
{
}

CBitmapTileStore::~CBitmapTileStore()
{
    if (m_prefetchCount.load(std::memory_order_acquire) > 0) EndPrefetching();
    // The files wait for their writes and go.
}

uint32_t CBitmapTileStore::GetFileCount(uint32_t tileCount, uint32_t tilesPerFile)
{
    return tilesPerFile ? uint32_t((uint64_t(tileCount) + tilesPerFile - 1) / tilesPerFile) : 0;
}

uint32_t CBitmapTileStore::GetTilesInFile(uint32_t tileCount, uint32_t tilesPerFile, uint32_t file)
{
    const uint32_t files = GetFileCount(tileCount, tilesPerFile);
    if (file >= files) return 0;
    return file + 1 < files ? tilesPerFile : tileCount - (files - 1) * tilesPerFile;
}

bool CBitmapTileStore::AllocateFiles(CError& errors, uint32_t tiles)
{
    uint32_t reserved = 0;
    {
        CTileMemoryManager::CGuard guard(*m_manager); // the saving thread reads the list
        m_reservedTiles = std::max(m_reservedTiles, std::min(tiles, m_tileCount));
        reserved = m_reservedTiles;
        if (m_files.empty()) m_bufferedShare = CBufferedScratchShare::Take(uint64_t(reserved) * m_tileBytes);
        while (m_files.size() < GetFileCount(reserved, m_tilesPerFile))
            m_files.push_back(std::make_unique<CTemporaryFile>(0, m_bufferedShare.GetBuffering()));
    }
    const uint32_t count = GetFileCount(reserved, m_tilesPerFile);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t length = uint64_t(GetTilesInFile(reserved, m_tilesPerFile, i)) * m_tileBytes;
        const CIOStatus status = m_files[i]->SetLength(length);
        if (status.IsSuccess()) continue;
        switch (status.Kind()) {
        case EIOStatus::DiskFull: errors.AddError(kMessageScratchDiskFull); break;
        case EIOStatus::InvalidHandle: errors.AddError(kMessageScratchFileNotMade); break;
        default: AddSystemError(errors, status.SystemError()); break;
        }
        return false;
    }
    return true;
}

ITileInfo* CBitmapTileStore::AcquireTile(int32_t index, CTileLockReference& reference, bool load)
{
    return Acquire(index, reference, load, nullptr);
}

ITileInfo* CBitmapTileStore::AcquireTileToOverwrite(int32_t index, CTileLockReference& reference, int32_t rowLength,
                                                    int32_t validColumns, int32_t validRows)
{
    const SOverwrite overwrite{rowLength, validColumns, validRows};
    return Acquire(index, reference, true, &overwrite);
}

ITileInfo* CBitmapTileStore::Acquire(int32_t index, CTileLockReference& reference, bool load,
                                     const SOverwrite* overwrite)
{
    if (index < 0 || uint32_t(index) >= m_tileCount) {
        reference.Release();
        return nullptr;
    }
    if (m_prefetchCount.load(std::memory_order_acquire) > 0) {
        SPrefetch prefetch;
        if (TakePrefetch(index, prefetch) && FinishPrefetch(prefetch)) {
            reference = std::move(prefetch.lock);
            return prefetch.slot;
        }
    }
    CLookup lookup(*this, uint32_t(index));
    const STileSlot found = m_manager->FindOrAttachSlot(this, lookup, load, reference);
    if (!found.mustLoad) return found.slot;

    ITileInfo* slot = found.slot;
    if (!lookup.closing && lookup.written) {
        const CIOStatus status = ReadFileSlot(lookup.fileSlot, slot->GetData());
        if (status.IsFailure()) {
            // The slot leaves the store with whatever was read; a later lock tries again.
            slot->ReleaseContent();
            slot->EndLoading();
            reference.Release();
            m_manager->ThrowIOException();
        }
    } else if (overwrite && !lookup.written) {
        FillWithVoidPixelsOutside(slot->GetData(), m_kind, m_tileBytes, overwrite->rowLength, overwrite->validColumns,
                                  overwrite->validRows);
    } else {
        m_voidFills.fetch_add(1, std::memory_order_relaxed);
        FillWithVoidPixels(slot->GetData(), m_kind, m_tileBytes);
    }
    slot->EndLoading();
    return slot;
}

void CBitmapTileStore::PrefetchTiles(int32_t first, int32_t end)
{
    EndPrefetching();
    const size_t most = m_manager->GetBudget() / 4;
    first = std::max(first, 0);
    end = std::min(end, int32_t(m_tileCount));
    size_t started = 0;
    for (int32_t index = first; index < end && started < most; ++index) {
        if (!IsWritten(index)) continue;
        CLookup lookup(*this, uint32_t(index));
        SPrefetch prefetch;
        const STileSlot taken = m_manager->TryAttachSlot(this, lookup, prefetch.lock);
        if (!taken.slot) {
            if (lookup.held) continue;
            break;
        }
        prefetch.index = index;
        prefetch.slot = taken.slot;
        if (lookup.closing || !lookup.written) { // given void meanwhile
            FillWithVoidPixels(taken.slot->GetData(), m_kind, m_tileBytes);
            taken.slot->EndLoading();
            continue;
        }
        m_tileReads.fetch_add(1, std::memory_order_relaxed);
        prefetch.request = MakeCounted<CAsynchronousIO>(*m_files[lookup.fileSlot / m_tilesPerFile]);
        const uint64_t offset = uint64_t(lookup.fileSlot % m_tilesPerFile) * m_tileBytes;
        if (!prefetch.request->Start(CAsynchronousIO::kRead, kRetryResourceShortage, offset, taken.slot->GetData(),
                                     m_tileBytes)) {
            taken.slot->ReleaseContent();
            taken.slot->EndLoading();
            break;
        }
        // Listed at once, so that a locker of the tile finds it and ends its loading.
        CTileMemoryManager::CGuard guard(*m_manager);
        m_prefetches.push_back(std::move(prefetch));
        m_prefetchCount.store(int32_t(m_prefetches.size()), std::memory_order_release);
        ++started;
    }
}

void CBitmapTileStore::EndPrefetching()
{
    std::vector<SPrefetch> pending;
    {
        CTileMemoryManager::CGuard guard(*m_manager);
        pending.swap(m_prefetches);
        m_prefetchCount.store(0, std::memory_order_release);
    }
    for (SPrefetch& prefetch : pending) FinishPrefetch(prefetch);
}

bool CBitmapTileStore::TakePrefetch(int32_t index, SPrefetch& prefetch)
{
    CTileMemoryManager::CGuard guard(*m_manager);
    auto found = std::find_if(m_prefetches.begin(), m_prefetches.end(),
                              [index](const SPrefetch& entry) { return entry.index == index; });
    if (found == m_prefetches.end()) return false;
    prefetch = std::move(*found);
    m_prefetches.erase(found);
    m_prefetchCount.store(int32_t(m_prefetches.size()), std::memory_order_release);
    return true;
}

bool CBitmapTileStore::FinishPrefetch(SPrefetch& prefetch)
{
    prefetch.request->Complete();
    const bool read = !prefetch.request->GetError().IsFailure();
    prefetch.request.Reset();
    if (!read) prefetch.slot->ReleaseContent(); // a later lock reads it again
    prefetch.slot->EndLoading();
    if (!read) prefetch.lock.Release();
    return read;
}

CIOStatus CBitmapTileStore::ReadFileSlot(uint32_t fileSlot, void* memory)
{
    m_tileReads.fetch_add(1, std::memory_order_relaxed);
    CTemporaryFile& file = *m_files[fileSlot / m_tilesPerFile];
    const uint64_t offset = uint64_t(fileSlot % m_tilesPerFile) * m_tileBytes;
    CIOStatus status;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(kReadPause);
        status = file.Read(offset, memory, m_tileBytes);
        if (!IsPassingShortage(status)) break;
    }
    return status;
}

uint32_t CBitmapTileStore::GetFileSlot(uint32_t index)
{
    if (m_fileSlots[index] == 0) m_fileSlots[index] = ++m_fileSlotCounter;
    return m_fileSlots[index] - 1;
}

CSmartPtr<CAsynchronousIO> CBitmapTileStore::WriteTileAsync(ITileInfo* slot, uint32_t retryFlags)
{
    CTileMemoryManager::CGuard guard(*m_manager); // already held by the caller: taken again, cheaply
    const int32_t index = slot->GetIndex();
    if (index < 0 || uint32_t(index) >= m_tileCount) return nullptr;
    const uint32_t fileSlot = GetFileSlot(uint32_t(index));
    const uint32_t file = fileSlot / m_tilesPerFile;
    if (file >= m_files.size()) return nullptr;
    m_written[index >> 3] |= uint8_t(1u << (index & 7));
    m_tileWrites.fetch_add(1, std::memory_order_relaxed);
    // The pixels being written are the tile's latest: a void map computed before they changed
    // would describe older ones.
    if (m_owner) m_owner->ForgetVoidMap(index);
    return m_files[file]->WriteAsync(retryFlags, uint64_t(fileSlot % m_tilesPerFile) * m_tileBytes, slot->GetData(),
                                     m_tileBytes);
}

void CBitmapTileStore::OnTileWriteError(ITileInfo*, CIOStatus error)
{
    CTileMemoryManager::CGuard guard(*m_manager);
    ++m_writeFailures;
    m_lastWriteFailure = error;
}

void CBitmapTileStore::ForgetTile(ITileInfo* slot)
{
    const int32_t index = slot->GetIndex();
    if (index < 0 || uint32_t(index) >= m_tileCount || m_slotOfTile[index] != slot) return;
    m_slotOfTile[index] = nullptr;
    --m_heldCount;
}

void CBitmapTileStore::FillVoid()
{
    if (m_prefetchCount.load(std::memory_order_acquire) > 0) EndPrefetching();
    CTileMemoryManager::CGuard guard(*m_manager);
    for (;;) {
        m_manager->ReleaseOwnerSlots(this, false);
        const bool busy = std::any_of(m_slotOfTile.begin(), m_slotOfTile.end(), [](ITileInfo* slot) {
            return slot && (slot->IsLoading() || slot->IsWriting());
        });
        if (!busy) break;
        m_manager->WaitForTileEvent(guard);
    }
    std::fill(m_written.begin(), m_written.end(), uint8_t(0));
    for (ITileInfo* slot : m_slotOfTile) {
        if (!slot) continue;
        CTileLockReference hold(slot);
        FillWithVoidPixels(slot->GetData(), m_kind, m_tileBytes);
    }
}

void CBitmapTileStore::SetOwner(CMultiResolutionBitmap* owner)
{
    if (!owner && m_prefetchCount.load(std::memory_order_acquire) > 0) EndPrefetching();
    CTileMemoryManager::CGuard guard(*m_manager);
    m_owner = owner;
    if (!owner) m_manager->ReleaseOwnerSlots(this, true);
}

uint32_t CBitmapTileStore::DropCleanTiles()
{
    CTileMemoryManager::CGuard guard(*m_manager);
    m_manager->ReleaseOwnerSlots(this, false);
    return m_heldCount;
}

bool CBitmapTileStore::IsEqual(CBitmapTileStore& other)
{
    if (m_kind != other.m_kind || m_tileBytes != other.m_tileBytes || m_tileCount != other.m_tileCount) return false;
    for (uint32_t i = 0; i < m_tileCount; ++i) {
        CTileLockReference mine, theirs;
        const void* a = AcquireTile(int32_t(i), mine, true)->GetData();
        const void* b = other.AcquireTile(int32_t(i), theirs, true)->GetData();
        if (std::memcmp(a, b, m_tileBytes) != 0) return false;
    }
    return true;
}

uint32_t CBitmapTileStore::GetHeldCount()
{
    CTileMemoryManager::CGuard guard(*m_manager);
    return m_heldCount;
}

bool CBitmapTileStore::IsWritten(int32_t index)
{
    CTileMemoryManager::CGuard guard(*m_manager);
    return index >= 0 && uint32_t(index) < m_tileCount && IsMarked(uint32_t(index));
}

uint32_t CBitmapTileStore::GetWriteFailures()
{
    CTileMemoryManager::CGuard guard(*m_manager);
    return m_writeFailures;
}

uint32_t CBitmapTileStore::GetReservedTiles()
{
    CTileMemoryManager::CGuard guard(*m_manager);
    return m_reservedTiles;
}

bool CBitmapTileStore::IsScratchBuffered()
{
    CTileMemoryManager::CGuard guard(*m_manager);
    return !m_files.empty() && m_bufferedShare.IsHeld();
}

CIOStatus CBitmapTileStore::GetLastWriteFailure()
{
    CTileMemoryManager::CGuard guard(*m_manager);
    return m_lastWriteFailure;
}

} // namespace Vantor
