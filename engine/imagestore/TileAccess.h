// CTileAccess: one locked tile of a bitmap, as CMultiResolutionBitmap::LockTile fills it: where the
// tile lies in its level, how its memory is laid out and the lock that keeps it in memory.
//
// The pixel (x, y) of the level lies at data + ((x - left) + (y - top) * rowLength) * bytesPerPixel
// while the record holds its lock. A writer calls MarkDirty after changing pixels: the slot is
// marked modified once per record (so it is written back before its memory is reused) and the
// tile's void map is forgotten every time, since it no longer describes the pixels. A cleared
// record holds no slot and no lock. One thread uses a record at a time; the pixel accessors are
// inline and make no virtual call.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/TileLockReference.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vantor {

// A void map word that has not been computed (or no longer describes its tile).
inline constexpr uint32_t kVoidMapUnknown = 0xFFFFFFFFu;

class CTileAccess {
public:
    CTileAccess() = default;
    CTileAccess(CTileAccess&&) noexcept = default;
    CTileAccess& operator=(CTileAccess&&) noexcept = default;
    CTileAccess(const CTileAccess&) = delete;
    CTileAccess& operator=(const CTileAccess&) = delete;

    // Releases the lock and forgets the tile.
    void Clear() noexcept { *this = CTileAccess(); }

    // The record's pixel, compared as unsigned so that points left of or above the tile fail too.
    bool Contains(CIntPoint p) const
    {
        return uint32_t(p.x) - uint32_t(left) < uint32_t(width) && uint32_t(p.y) - uint32_t(top) < uint32_t(height);
    }
    uint8_t* GetPixelAddressUnchecked(CIntPoint p) const
    {
        return data + (ptrdiff_t(p.x - left) + ptrdiff_t(p.y - top) * rowLength) * bytesPerPixel;
    }
    // Null when the record holds no tile or the tile does not contain the point.
    uint8_t* GetPixelAddress(CIntPoint p) const { return data && Contains(p) ? GetPixelAddressUnchecked(p) : nullptr; }
    uint8_t* GetRow(int32_t y) const { return data + ptrdiff_t(y - top) * rowLength * bytesPerPixel; }

    void MarkDirty()
    {
        if (!dirtySignalled) {
            slot->SetDirty(true);
            dirtySignalled = true;
        }
        if (voidMap) voidMap->store(kVoidMapUnknown, std::memory_order_relaxed);
    }

    PixelKind kind = 0;
    int32_t bytesPerPixel = 0;
    int32_t rowLength = 0; // pixels from one row of the tile memory to the next: the tile width
    int32_t left = 0, top = 0;     // the tile's first pixel in the level
    int32_t right = 0, bottom = 0; // the exclusive end of its valid pixels
    int32_t width = 0, height = 0; // valid pixels (fewer than the tile size in the last column and row)
    int32_t index = -1;            // the tile's number in the bitmap
    ITileInfo* slot = nullptr;
    uint8_t* data = nullptr; // the slot's memory at the pixel (left, top): past its start with slack
    CTileLockReference lock;
    bool dirtySignalled = false;
    std::atomic<uint32_t>* voidMap = nullptr; // the tile's word in its bitmap's void maps
};

} // namespace Vantor
