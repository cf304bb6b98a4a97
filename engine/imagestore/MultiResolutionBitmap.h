// CMultiResolutionBitmap: the engine's one image type. An image of one stored pixel kind (1 to 4)
// in square tiles of about 1 MiB, with a pyramid of levels each half the size of the one below.
// A tile is in memory only while the tile memory manager lends it a slot; otherwise it lives in
// the bitmap's scratch files (CBitmapTileStore), so an image may be far larger than memory.
//
// Made only through Create (size limits from ImageStoreSettings.h; every pixel void at first).
// Pixels are reached through views on one level (CreateView) or tile by tile (LockTile). A pass
// that finishes a tile of level 0 marks it dirty and, unless the bitmap keeps level 0 only, hands
// it to the pyramid (PropagateTile); BuildPyramid completes what is missing. The pyramid is built
// when it is first asked for: a finished tile is only noted, and the noted tiles are folded into
// their parents (and those into theirs) before any tile above level 0 is locked, viewed, compared
// or asked whether it is folded. What a level shows is the same as if each tile had been folded
// when it was handed over, unless a tile is changed again after that without being handed over
// anew: then the fold takes its latest pixels.
//
// A bitmap that grows (Enlarge) may have slack: level 0 only, its level a window of a larger grid
// of tiles (the level's origin and its tiles' numbers follow the window), so that margins added
// within the grid move no pixel. Only the pixels of the level are ever seen through it.
//
// Several threads may lock tiles, finish and hand over tiles, and read upper levels at the same
// time (the marks and the folding have locks of their own). The last direction, FillVoid,
// ClearPropagatedMarks and the whole-bitmap operations belong to one thread at a time, while the
// manager's saving thread writes tiles behind it (the tile store meets it under the manager's
// lock).
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/BitmapLevel.h"
#include "engine/imagestore/BitmapTileStore.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/TileAccess.h"
#include "engine/imagestore/TileTraversalOrder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Vantor {

class CError;
class CMultiResolutionBitmapView;
class CTileMemoryManager;
class IProgressNotifier;

class CMultiResolutionBitmap : public CRefCount {
public:
    using CLevel = CBitmapLevel;
    using CTileStore = CBitmapTileStore;

    // Flag bit 0: only level 0 is kept (no pyramid is built and views exist only on level 0).
    static constexpr int32_t kLevel0Only = 1;
    // The cache size of CreateView that means one row of the level's tiles.
    static constexpr int32_t kCacheOneTileRow = 0xFFFF;

    // A bitmap of the size, or null with the reason in the report: 10212 more pixels than the
    // limit, 10213 wider or higher than the limits, the scratch file errors of
    // CBitmapTileStore::AllocateFiles, or a kind without stored pixels (no message). A null
    // manager means the default one.
    static CSmartPtr<CMultiResolutionBitmap> Create(CIntPoint size, PixelKind kind, int32_t flags,
                                                    CTileMemoryManager* manager, CError& errors);

    // As Create with flags kLevel0Only, for a composite expected to grow: with the slack that
    // Enlarge gives a copy, so that margins within it are added in place.
    static CSmartPtr<CMultiResolutionBitmap> CreateWithSlack(CIntPoint size, PixelKind kind,
                                                             CTileMemoryManager* manager, CError& errors);

    // Builds the fields without touching scratch files; use Create.
    CMultiResolutionBitmap(CIntPoint size, PixelKind kind, int32_t flags, CTileMemoryManager* manager);
    // The same with slack (level 0 only, tiles of the default size): a grid of gridTiles tiles
    // across and down, pixel 0 at gridPosition of it; use Enlarge.
    CMultiResolutionBitmap(CIntPoint size, PixelKind kind, int32_t flags, CTileMemoryManager* manager,
                           CIntPoint gridTiles, CIntPoint gridPosition);
    // Gives up every tile slot unwritten; the files go with the store's last reference.
    ~CMultiResolutionBitmap() override;
    CMultiResolutionBitmap(const CMultiResolutionBitmap&) = delete;
    CMultiResolutionBitmap& operator=(const CMultiResolutionBitmap&) = delete;

    // Geometry: tiles of the default edge of the kind, or one tile of the size rounded up to
    // multiples of 4 when that holds no more pixels; levels until one fits a tile.
    static CIntPoint ChooseTileSize(PixelKind kind, int32_t width, int32_t height);
    static std::vector<CLevel> BuildLevelTable(CIntPoint tileSize, int32_t width, int32_t height);
    // The bytes of one tile rounded up to whole memory pages.
    static uint32_t GetTileBytes(CIntPoint tileSize, PixelKind kind);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    PixelKind GetPixelKind() const { return m_kind; }
    int32_t GetFlags() const { return m_flags; }
    bool KeepsPyramid() const { return (m_flags & kLevel0Only) == 0; }
    int32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    CIntPoint GetTileSize() const { return {m_tileWidth, m_tileHeight}; }
    int32_t GetLevelCount() const { return int32_t(m_levels.size()); }
    const CLevel& GetLevel(int32_t n) const { return m_levels[size_t(n)]; }
    int32_t GetTotalTileCount() const { return m_levels.empty() ? 0 : m_levels.back().endTile; }
    // The level that holds the tile; -1 for none.
    int32_t GetLevelOfTile(int32_t index) const;
    // The level to draw at a display scale: the smallest n with scale > 1 / 2^(n + 1), at most the
    // last one; 0 for a bitmap of level 0 only.
    int32_t GetLevelForScale(double scale) const;
    bool IsBuilt() const { return m_built; }

    // Whole-level passes: the reverse of the last pass's direction (0 after 1, 1 after 0, 3 after 2,
    // else 2), the order of a level in a direction, and the direction a pass ends with.
    int32_t GetNextTraversalDirection() const;
    CTileTraversalOrder GetTraversalOrder(int32_t level, int32_t direction) const;
    int32_t GetLastDirection() const { return m_lastDirection.load(std::memory_order_relaxed); }
    void SetLastDirection(int32_t direction) { m_lastDirection.store(direction, std::memory_order_relaxed); }

    // A view on level n caching up to cacheSize locked tiles (kCacheOneTileRow: one tile row; bit 0
    // of the flags asks for at least 9); null for a level the bitmap does not offer.
    CSmartPtr<CMultiResolutionBitmapView> CreateView(int32_t level, int32_t cacheSize, int32_t flags);

    // Clears the record, then locks the tile into it: with load the tile is brought into memory
    // (read back or void), without load it is taken only when it is there. Returns the slot, or
    // null (no such tile, or absent without load). A tile above level 0 is locked after the tiles
    // handed to the pyramid have been folded. Throws the tile memory manager's exceptions.
    ITileInfo* LockTile(int32_t index, CTileAccess& access, bool load);
    // As LockTile with load, for a writer that fills every valid pixel of a tile of a bitmap it is
    // making, before anyone reads it: a tile that reads as void because it was never written is not
    // filled with void pixels first (only its bytes beyond the valid pixels are). A tile in memory
    // or in the scratch files comes as it is, so a tile given up half written is read back.
    ITileInfo* LockTileToOverwrite(int32_t index, CTileAccess& access);

    // Every pixel of every level becomes void; the propagated marks and void maps are cleared.
    void FillVoid();
    // Same size and kind, and every tile's bytes equal.
    bool IsEqual(CMultiResolutionBitmap& other);

    // Hands the finished tile of level n (its slot locked by the caller) to the pyramid: it is
    // folded into its parent tile of level n + 1 before that level is next read and, when it was
    // the parent's last child, the parent into its own parent. A tile handed over already is left
    // alone. The notifier is not used (folding happens later).
    void PropagateTile(int32_t level, ITileInfo* slot, IProgressNotifier* progress);
    // The same by the tile's number: the tile need not be in memory.
    void PropagateTile(int32_t level, int32_t index);
    // Folds every tile of level 0 not folded yet (a bitmap of level 0 only keeps a pyramid from
    // now on). False, with level 0 only again, when its scratch files cannot be made.
    bool BuildPyramid(IProgressNotifier* progress, CError& errors);
    bool AllocateScratchFiles(CError& errors);
    // The tile has been handed to the pyramid (for a tile above level 0: after the pending folds).
    bool IsPropagated(int32_t index);
    // Every tile counts as not folded yet: a pass that rewrites level 0 folds its tiles afresh.
    // Folds not done yet are dropped.
    void ClearPropagatedMarks();

    // The void map word of a tile (kVoidMapUnknown until computed); see CMultiResolutionBitmapView.
    uint32_t GetVoidMap(int32_t index) const
    {
        return m_voidMaps[size_t(GetStoredTile(index))].load(std::memory_order_relaxed);
    }
    void SetVoidMap(int32_t index, uint32_t map)
    {
        m_voidMaps[size_t(GetStoredTile(index))].store(map, std::memory_order_relaxed);
    }
    // The stored tile's pixels change: its void map no longer holds. Safe from any thread.
    void ForgetVoidMap(int32_t stored) { m_voidMaps[size_t(stored)].store(kVoidMapUnknown, std::memory_order_relaxed); }

    // The bitmap has slack: its level 0 is a window of a larger grid of tiles.
    bool HasSlack() const { return m_gridAcross > 0; }
    // The number in the tile store of the bitmap's tile (the same number without slack).
    int32_t GetStoredTile(int32_t index) const
    {
        if (m_gridAcross == 0) return index;
        const int32_t across = m_levels[0].tilesAcross;
        return (index / across + m_gridY / m_tileHeight) * m_gridAcross + index % across + m_gridX / m_tileWidth;
    }

    CTileStore& GetTileStore() const { return *m_store; }

    // Whole-bitmap operations, one file each. A new bitmap is made by Create on the same tile
    // memory manager with the flags given and filled tile by tile; null on failure, with the reason
    // in the report when there is one. The notifier may be null. Afterwards the source and the
    // result share the direction the pass walked in (a turn: each its own).

    // Positive margins add void rows or columns on that side, negative ones cut them away; top is
    // the side of row 0. 10109 when nothing would remain.
    CSmartPtr<CMultiResolutionBitmap> CropOrExtend(int32_t bottom, int32_t top, int32_t left, int32_t right,
                                                   int32_t flags, CError& errors, IProgressNotifier* progress);
    // The same margins, each at least 0, for a composite that keeps growing: pixel (x, y) becomes
    // (x + left, y + top) and the margins are void. A bitmap with slack (CreateWithSlack) grows in
    // place when its grid has room and nobody else holds it (only the margins' tiles are touched,
    // and the scratch files reserve room for the grown window); otherwise the result is a copy with
    // slack of at least one tile, and an eighth of its size, on each side. A bitmap without slack is
    // copied by CropOrExtend. Null with the reason in the report.
    CSmartPtr<CMultiResolutionBitmap> Enlarge(int32_t bottom, int32_t top, int32_t left, int32_t right,
                                              CError& errors);
    // Mode 1 bicubic, anything else nearest pixel; read from the pyramid level nearest the scale.
    // The first and last pixels of each row and column fall on those of the source level. A width
    // or height of 1 or less gives a void bitmap.
    CSmartPtr<CMultiResolutionBitmap> Rescale(CIntPoint size, int32_t mode, int32_t flags, CError& errors,
                                              IProgressNotifier* progress);
    // Bicubic samples at the given level-0 column and row positions (an empty table: evenly spread
    // as by Rescale). A table whose length is not the new width or height gives 10109.
    CSmartPtr<CMultiResolutionBitmap> Resample(CIntPoint size, std::span<const double> columns,
                                               std::span<const double> rows, int32_t flags, CError& errors,
                                               IProgressNotifier* progress);
    // The same pixels in another stored kind.
    CSmartPtr<CMultiResolutionBitmap> ConvertPixelKind(PixelKind kind, int32_t flags, CError& errors,
                                                       IProgressNotifier* progress);
    // In place, colour kinds only: every colour channel becomes the pixel's grey; alpha stays.
    void MakeGrey(IProgressNotifier* progress);
    // Turns by a multiple of 90 degrees (-360..359 after folding by 360; 90 is clockwise); null
    // without a message for any other angle or when the notifier stops the turn.
    CSmartPtr<CMultiResolutionBitmap> Rotate(int32_t angle, int32_t flags, CError& errors,
                                             IProgressNotifier* progress);
    // Fills a target of the turned size for 90, 180 or 270; false for anything else or when the
    // notifier answers false.
    bool RotateInto(CMultiResolutionBitmap& target, int32_t angle, IProgressNotifier* progress);

private:
    // 10212 or 10213 in the report when the size is past the limits.
    static bool CheckSizeLimits(CIntPoint size, CError& errors);
    // Level 0 as the window of the grid that holds the bitmap's pixels.
    void PlaceInGrid();
    // The tiles across and down of a window of the size with pixel 0 at that grid position.
    CIntPoint GetWindowTiles(int32_t gridX, int32_t gridY, int32_t width, int32_t height) const;
    // Grows within the grid; false when it has no room.
    bool GrowInPlace(int32_t bottom, int32_t top, int32_t left, int32_t right);
    // Makes the pixels of the area void where they are not, forgetting the void maps of its tiles.
    void MakeAreaVoid(CIntPoint topLeft, CIntPoint bottomRight);
    static bool TestBit(const std::vector<uint8_t>& bits, int32_t index)
    {
        return (bits[size_t(index) >> 3] >> (index & 7)) & 1;
    }
    static void SetBit(std::vector<uint8_t>& bits, int32_t index, bool on)
    {
        const auto mask = uint8_t(1u << (index & 7));
        if (on) bits[size_t(index) >> 3] |= mask;
        else bits[size_t(index) >> 3] &= uint8_t(~mask);
    }
    ITileInfo* LockTileAsIs(int32_t index, CTileAccess& access, bool load, bool overwrite = false);
    // Under the mark lock: notes the tile of level n for folding (false when it was noted already).
    bool NoteForFolding(int32_t index);
    // Under the mark lock: a child position outside level n, or a child noted and folded, counts.
    bool IsFoldedChild(const CLevel& level, int32_t row, int32_t column) const;
    // Folds every noted tile, level by level; tiles of level 0 in ascending order when ascending.
    // The notifier, when given, hears the share of level 0's noted tiles done.
    void FoldPending(bool ascending, IProgressNotifier* progress = nullptr);
    // Folds what is noted, the tiles a pass visited last first; the last direction stays.
    void FoldPendingIfAny()
    {
        if (m_pendingFolds.load(std::memory_order_acquire) > 0) FoldPending(GetNextTraversalDirection() == 1);
    }
    void FoldTile(int32_t n, int32_t index, CTileAccess& child, CTileAccess& parent);

    int32_t m_width;
    int32_t m_height;
    PixelKind m_kind;
    int32_t m_flags;
    int32_t m_bytesPerPixel;
    int32_t m_tileWidth;
    int32_t m_tileHeight;
    std::vector<CLevel> m_levels;
    bool m_built = false;
    std::unique_ptr<std::atomic<uint32_t>[]> m_voidMaps; // a word per tile
    std::mutex m_foldLock;                 // one fold at a time; taken before the mark lock
    std::mutex m_markLock;                 // guards the two bit sets
    std::vector<uint8_t> m_propagated;     // a bit per tile: handed to the pyramid
    std::vector<uint8_t> m_unfolded;       // a bit per tile: handed over, not folded into its parent yet
    std::atomic<int32_t> m_pendingFolds{0}; // the bits set in m_unfolded
    CSmartPtr<CTileStore> m_store;
    std::atomic<int32_t> m_lastDirection{2}; // read by folds on other threads
    // With slack: the grid's tiles across and down, and the grid position of pixel 0.
    int32_t m_gridAcross = 0;
    int32_t m_gridDown = 0;
    int32_t m_gridX = 0;
    int32_t m_gridY = 0;
};

} // namespace Vantor
