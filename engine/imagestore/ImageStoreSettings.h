// Process-wide settings of the tiled image store: the size limits bitmaps are created under, the
// tile memory manager new bitmaps use, and whether level fingerprints carry checksums (on unless
// the configuration's "DisableBitmapChecksums" is set). The application object sets them at
// start-up; tests set their own, so the store works without the whole application.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>

namespace Vantor {

class CTileMemoryManager;

// The messages of a size past the limits: more pixels than the count, wider or higher than the sides.
inline constexpr int32_t kMessageBitmapTooManyPixels = 10212;
inline constexpr int32_t kMessageBitmapTooLarge = 10213;

struct SBitmapSizeLimits {
    uint64_t maximumPixelCount = 10000000000ull;
    uint32_t maximumWidth = 100000;
    uint32_t maximumHeight = 100000;
};

SBitmapSizeLimits GetBitmapSizeLimits();
void SetBitmapSizeLimits(const SBitmapSizeLimits& limits);

// Null until one is set.
CSmartPtr<CTileMemoryManager> GetDefaultTileMemoryManager();
void SetDefaultTileMemoryManager(CTileMemoryManager* manager);

bool AreBitmapChecksumsEnabled();
void SetBitmapChecksumsEnabled(bool enabled);

} // namespace Vantor
