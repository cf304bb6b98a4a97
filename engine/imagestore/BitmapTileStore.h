// CBitmapTileStore (CMultiResolutionBitmap::CTileStore): where the tiles of one bitmap live, the
// owner side (ITileUser) of the tile memory manager's slots that hold them.
//
// A tile is in one of three places: held (in a slot of the manager), written (in its place in the
// store's scratch files, not held), or nowhere (never written since the last FillVoid: it reads as
// void). Finding a held tile and attaching a slot to an absent one is one step under the manager's
// lock, and a second locker waits while the first loads it, so a tile never has two slots and
// nobody sees a slot before its data are in. The slot table, the written marks and the file slots
// change only under that lock.
//
// Scratch files: file slot s lies in file s / tiles per file at byte s mod tiles per file times
// the tile bytes; each file holds at most 1 GiB. File slots (32-bit) are handed out in the order in
// which tiles are first written, and a tile keeps its place for the life of the store. The files
// get their full length when they are allocated, so a full disk is reported then, and are deleted
// with the store. They go through the page cache while the process's scratch data fit in a share
// of memory, and past it beyond that where the file system allows (ScratchBuffering.h).
#pragma once

#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/foundation/files/TemporaryFile.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/ScratchBuffering.h"
#include "engine/imagestore/TileLockReference.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/imagestore/TileSlots.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantor {

class CError;
class CMultiResolutionBitmap;

// The scratch disk is full; a scratch file could not be made.
inline constexpr int32_t kMessageScratchDiskFull = 10043;
inline constexpr int32_t kMessageScratchFileNotMade = 10182;

class CBitmapTileStore final : public ITileUser {
public:
    static constexpr uint64_t kMaximumFileBytes = 1ull << 30;

    // No file exists yet.
    CBitmapTileStore(CTileMemoryManager* manager, PixelKind kind, uint32_t tileBytes, uint32_t tileCount);
    ~CBitmapTileStore() override;
    CBitmapTileStore(const CBitmapTileStore&) = delete;
    CBitmapTileStore& operator=(const CBitmapTileStore&) = delete;

    // Makes the scratch files and gives them the length of the first tiles (file slots) of the
    // store, all of them by default: as many tiles as will ever be written. False with 10043 (disk
    // full), 10182 (a file could not be made) or the system's text; files already made stay. Call
    // it again to retry, or to reserve more tiles: files that have their length keep it.
    bool AllocateFiles(CError& errors, uint32_t tiles = UINT32_MAX);

    // The tile's slot locked into the reference (which lets go of its previous slot first): the
    // held one, or, with load, a new one filled from the tile's file or with void pixels (void
    // also while the manager is closing). Without load an absent tile gives null. Throws
    // CTileManagerBadAllocException when no slot can be had and CTileManagerIOException when the
    // tile cannot be read back (the slot then leaves the store, so a later lock reads again).
    ITileInfo* AcquireTile(int32_t index, CTileLockReference& reference, bool load);
    // As AcquireTile with load, for a caller about to write every valid pixel of the tile (its
    // first validRows rows of validColumns pixels, rows of rowLength pixels): a tile that is
    // neither held nor written gets void pixels only outside them, the rest keeps whatever the slot
    // held. A held or written tile comes as AcquireTile gives it.
    ITileInfo* AcquireTileToOverwrite(int32_t index, CTileLockReference& reference, int32_t rowLength,
                                      int32_t validColumns, int32_t validRows);
    // The held slot of the tile locked into the reference, or null.
    ITileInfo* FindTile(int32_t index, CTileLockReference& reference) { return AcquireTile(index, reference, false); }

    // Starts reading the tiles [first, end) that are in the scratch files and not held, on the
    // files' transfer threads, into slots the manager can spare without writing a tile back or
    // waiting (CTileMemoryManager::TryAttachSlot), at most a quarter of the budget; stops at the
    // first tile it cannot place. The reads of an earlier call are ended first. A lock of a tile
    // being read this way waits for its read (and reads it again when that failed). Call it and
    // EndPrefetching without the manager's lock held.
    void PrefetchTiles(int32_t first, int32_t end);
    // Waits for the reads PrefetchTiles started; their tiles stay in memory, unlocked.
    void EndPrefetching();

    // Every tile reads as void afterwards: clean slots are given back, the written marks cleared
    // and every slot still held filled with void pixels (after any load or write under way has ended).
    void FillVoid();
    // Under the manager's lock. Null gives up every slot of the store without writing it (the
    // bitmap's end); a save under way keeps the store alive until its writes have ended.
    void SetOwner(CMultiResolutionBitmap* owner);
    // Gives back the clean unlocked slots; returns the number of slots still held.
    uint32_t DropCleanTiles();
    // Writes the held tiles that changed to the scratch files and gives back every unlocked slot,
    // so the bitmap stays whole without taking memory; its tiles are read back when next locked.
    // False when a write failed (that tile stays held).
    bool WriteOutTiles() { return m_manager->WriteBackOwnerSlots(this); }
    // Same kind, tile bytes and tile count, and every tile's bytes equal (padding included).
    bool IsEqual(CBitmapTileStore& other);

    // ITileUser, each called by the manager with its lock held.
    void ForgetTile(ITileInfo* slot) override;
    CSmartPtr<CAsynchronousIO> WriteTileAsync(ITileInfo* slot, uint32_t retryFlags) override;
    // The slot stays dirty, so the tile is not lost; the store keeps the failure for GetWriteFailures.
    void OnTileWriteError(ITileInfo* slot, CIOStatus error) override;

    PixelKind GetPixelKind() const { return m_kind; }
    uint32_t GetTileBytes() const { return m_tileBytes; }
    uint32_t GetTileCount() const { return m_tileCount; }
    uint32_t GetTilesPerFile() const { return m_tilesPerFile; }
    CTileMemoryManager* GetManager() const { return m_manager; }

    // The number of scratch files for the tiles, and the tiles in file i (the last holds the rest).
    static uint32_t GetFileCount(uint32_t tileCount, uint32_t tilesPerFile);
    static uint32_t GetTilesInFile(uint32_t tileCount, uint32_t tilesPerFile, uint32_t file);

    // For diagnostics and tests, each under the lock.
    uint32_t GetHeldCount();
    bool IsWritten(int32_t index);
    uint32_t GetWriteFailures();
    // The file slots the scratch files have room for.
    uint32_t GetReservedTiles();
    // Whether the scratch files go through the page cache (false before they are made).
    bool IsScratchBuffered();
    CIOStatus GetLastWriteFailure();
    // The number of tiles read back from the scratch files so far.
    uint64_t GetTileReads() const { return m_tileReads.load(std::memory_order_relaxed); }
    // The number of tile writes to the scratch files started so far.
    uint64_t GetTileWrites() const { return m_tileWrites.load(std::memory_order_relaxed); }
    // The number of tiles brought into memory filled wholly with void pixels so far.
    uint64_t GetVoidFills() const { return m_voidFills.load(std::memory_order_relaxed); }

private:
    class CLookup;
    friend class CLookup;
    // The valid pixels an overwriting caller will write; null for an ordinary load.
    struct SOverwrite {
        int32_t rowLength, validColumns, validRows;
    };
    ITileInfo* Acquire(int32_t index, CTileLockReference& reference, bool load, const SOverwrite* overwrite);
    // A tile being read ahead: its slot, locked and loading until the read has been waited for.
    struct SPrefetch {
        int32_t index = -1;
        ITileInfo* slot = nullptr;
        CTileLockReference lock;
        CSmartPtr<CAsynchronousIO> request;
    };
    // Takes the tile's read ahead out of the list; false when there is none.
    bool TakePrefetch(int32_t index, SPrefetch& prefetch);
    // Waits for the read and ends the slot's loading; false, the slot given up, when it failed.
    static bool FinishPrefetch(SPrefetch& prefetch);

    // Under the lock: the tile's file slot, handed out now when it has none.
    uint32_t GetFileSlot(uint32_t index);
    // Reads a file slot, trying again after passing shortages; the last status.
    CIOStatus ReadFileSlot(uint32_t fileSlot, void* memory);
    bool IsMarked(uint32_t index) const { return (m_written[index >> 3] >> (index & 7)) & 1; }

    const PixelKind m_kind;
    const uint32_t m_tileBytes;
    const uint32_t m_tileCount;
    const uint32_t m_tilesPerFile;
    CSmartPtr<CTileMemoryManager> m_manager;

    // Under the manager's lock:
    CMultiResolutionBitmap* m_owner = nullptr;
    std::vector<ITileInfo*> m_slotOfTile; // the slot holding each tile, or null
    uint32_t m_heldCount = 0;
    std::vector<uint8_t> m_written;      // a bit per tile: a write to its file slot has been started
    std::vector<uint32_t> m_fileSlots;   // per tile: 0 none yet, else its file slot + 1
    uint32_t m_fileSlotCounter = 0;
    uint32_t m_reservedTiles = 0; // file slots the files have room for
    CBufferedScratchShare m_bufferedShare; // held while the files go through the page cache
    std::vector<std::unique_ptr<CTemporaryFile>> m_files;
    uint32_t m_writeFailures = 0;
    CIOStatus m_lastWriteFailure;
    std::vector<SPrefetch> m_prefetches; // after the files: its reads end before they close
    std::atomic<int32_t> m_prefetchCount{0};
    std::atomic<uint64_t> m_tileReads{0};
    std::atomic<uint64_t> m_tileWrites{0};
    std::atomic<uint64_t> m_voidFills{0};
};

} // namespace Vantor
