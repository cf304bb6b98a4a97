// CMultiResolutionBitmapView: the way engine code reads and writes the pixels of one level of a
// CMultiResolutionBitmap. Made by CMultiResolutionBitmap::CreateView, which sets the cache size.
//
// The view keeps up to its cache size of tiles locked (tile nodes), most recently used first, so
// pixel access in a region costs one tile lock per tile and a pointer computation per pixel:
// GetPixelAddressFast tests the most recent node inline, only a miss walks the cache and only a
// cache miss locks a tile, evicting the least recently used node. Writers lock the node of the
// point (LockTileAt) and call its MarkDirty. Null from the accessors means a point outside the
// level; the tile memory manager's exceptions pass through unchanged and leave the cache as it
// was.
//
// Samplers and filters (BitmapSampling.cpp, NeighbourhoodFilter.cpp): SampleBicubic reads the
// level at a fractional position, pixel (i, j) lying exactly at (i, j); a point outside the level
// (non-finite and huge coordinates included) gives the void working pixel, a void centre the
// converted void pixel. Convolve and Sharpen filter level 0 in place, tile by tile.
//
// Also here: the void maps that let FindVoidBoundary skip uniform blocks of a tile, and the level's
// fingerprint for execution reports. A view keeps its bitmap alive; one thread uses it at a time.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/BicubicSampling.h"
#include "engine/imagestore/BitmapLevel.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/TileNodeList.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Vantor {

class CMultiResolutionBitmap;
class IProgressNotifier;

// One entry of a neighbourhood kernel: the weight of the source pixel at (x + dx, y + dy).
struct SNeighbourhoodEntry {
    int32_t dx = 0;
    int32_t dy = 0;
    float weight = 0;
};

// Channel flags of the filters: 1, 2 and 4 select red, green and blue (1 the grey of grey kinds),
// 8 alpha.
inline constexpr int32_t kFilterColour = 7;
inline constexpr int32_t kFilterAlpha = 8;

class CMultiResolutionBitmapView : public CRefCount {
public:
    // Use CMultiResolutionBitmap::CreateView.
    CMultiResolutionBitmapView(CMultiResolutionBitmap* bitmap, int32_t level, int32_t cacheSize, int32_t flags,
                               double scale);
    // Releases every tile lock of the cache.
    ~CMultiResolutionBitmapView() override;
    CMultiResolutionBitmapView(const CMultiResolutionBitmapView&) = delete;
    CMultiResolutionBitmapView& operator=(const CMultiResolutionBitmapView&) = delete;

    CMultiResolutionBitmap* GetBitmap() const { return m_bitmap; }
    int32_t GetLevelNumber() const { return m_levelNumber; }
    const CBitmapLevel& GetLevel() const { return m_level; }
    int32_t GetWidth() const { return m_level.width; }
    int32_t GetHeight() const { return m_level.height; }
    double GetScale() const { return m_scale; }
    int32_t GetFlags() const { return m_flags; }
    int32_t GetCacheSize() const { return m_cacheSize; }
    uint32_t GetLockedTileCount() const { return m_inUse.GetCount(); }
    PixelKind GetPixelKind() const { return m_kind; }
    PixelKind GetWorkingPixelKind() const { return m_workingKind; }
    int32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    // Kind to kind, kind to working kind, working kind to kind.
    PixelConverter GetConverter() const { return m_converter; }
    PixelConverter GetToWorkingConverter() const { return m_toWorking; }
    PixelConverter GetFromWorkingConverter() const { return m_fromWorking; }

    // The node holding the point, locked and made the most recent; null for a point outside the
    // tile grid, or absent without load.
    CTileNode* LockTileAt(CIntPoint point, bool load = true);
    // The node used last, or null.
    CTileNode* GetHead() const { return m_inUse.GetHead(); }
    // For a reader filling a new bitmap: every valid pixel of each tile this view locks from now on
    // is written before anyone reads it, so tiles are locked by CMultiResolutionBitmap::
    // LockTileToOverwrite (not filled with void pixels first).
    void SetOverwriting(bool overwriting) { m_overwriting = overwriting; }
    // For a pass that reads each tile once (a save): tiles the cache lets go of from now on are
    // unlocked as read once, so they are the first to make room (ITileInfo::UnlockReadOnce).
    void SetReadingOnce(bool once) { m_readingOnce = once; }
    bool IsReadingOnce() const { return m_readingOnce; }
    // Starts reading the tiles of the tile row that holds row y, columns [left, right), from the
    // scratch files ahead of their use, where the tile memory has slots to spare
    // (CBitmapTileStore::PrefetchTiles); on level 0 only. EndPrefetching waits for those reads.
    void PrefetchTileRow(int32_t y, int32_t left, int32_t right);
    void EndPrefetching();

    // The pixel's address, or null outside the level.
    uint8_t* GetPixelAddress(CIntPoint point);
    uint8_t* GetPixelAddressFast(CIntPoint point)
    {
        CTileNode* head = m_inUse.GetHead();
        if (head && head->Contains(point)) return head->GetPixelAddressUnchecked(point);
        return GetPixelAddress(point);
    }

    // The bicubic sample at (x, y) into a working pixel of the view's working kind (2 or 4 floats).
    void SampleBicubic(double x, double y, float* output);
    // The 16-bit luminance of the bicubic sample at the point, or -1 when the pixel at the
    // truncated point is outside the level or void (only that pixel is tested).
    int32_t GetLuminanceAt(const CDoublePoint& point);

    // Applies a side x side kernel to level 0 in place: the weight at row r, column c applies to the
    // source pixel at (x + c - side / 2, y + side / 2 - r); pixels beyond the level repeat its edge.
    // False, changing nothing, when the weights are not side x side or side is not positive.
    bool Convolve(int32_t side, std::span<const float> weights, int32_t channelFlags, IProgressNotifier* progress);
    // Sharpens the colour (or grey) channels of level 0: strength clamped to -1000..1000, 0 does
    // nothing; off-centre weights -strength / 9000, centre 1 - 8 times that.
    void Sharpen(int32_t strength, IProgressNotifier* progress);
    // The in-place pass behind Convolve; false, changing nothing, for an empty kernel.
    bool ProcessNeighbourhood(std::span<const SNeighbourhoodEntry> entries, int32_t channelFlags,
                              IProgressNotifier* progress);

    // Walks from (x, y) a pixel at a time (direction 0 down: y + 1, 1 up, 2 left, 3 right) until a
    // pixel whose void state is the sought one (1 void, 0 not void) is found, the level is left or
    // maximumSteps pixels have been tested. Out: the found pixel, or the first point past the last
    // one tested. True only when found.
    bool FindVoidBoundary(int32_t x, int32_t y, int32_t direction, int32_t& outX, int32_t& outY, int32_t soughtState,
                          int32_t maximumSteps);
    // The tile as 4 x 4 blocks, 2 bits each at bit 8u + 2m for block row u and column m: 1 every
    // pixel void, 2 none void, 0 mixed, 3 no pixel of the level.
    static uint32_t BuildTileVoidMap(const CTileAccess& tile, int32_t tileWidth, int32_t tileHeight);

    // "<width>x<height>,<kind>," then the XOR of every row's valid bytes folded into eight bytes as
    // sixteen upper-case hexadecimal digits, or "DISABLED" when bitmap checksums are off.
    std::string GetFingerprint();

private:
    struct SVoidSearch;
    // One pass of the boundary search inside one tile; false when the search has ended.
    bool FindVoidBoundaryStep(SVoidSearch& search);

    CSmartPtr<CMultiResolutionBitmap> m_bitmap;
    double m_scale;
    int32_t m_flags;
    std::unique_ptr<CTileNode[]> m_nodes;
    CTileNodeList m_free;
    CTileNodeList m_inUse; // head: the most recently used
    int32_t m_cacheSize;
    int32_t m_levelNumber;
    CBitmapLevel m_level;
    PixelKind m_kind;
    PixelKind m_workingKind;
    PixelConverter m_converter;
    PixelConverter m_toWorking;
    PixelConverter m_fromWorking;
    int32_t m_bytesPerPixel;
    BicubicKernel m_bicubic;
    bool m_overwriting = false;
    bool m_readingOnce = false;
};

// XORs byte k of the data into accumulator byte k mod 8.
void XorIntoChecksum(uint8_t (&accumulator)[8], const uint8_t* data, size_t size);

} // namespace Vantor
