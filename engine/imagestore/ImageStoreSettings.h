// Process-wide settings of the tiled image store: the size limits bitmaps are created under and
// the tile memory manager new bitmaps use. The application object sets both at start-up; tests
// set their own, so the store works without the whole application.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>

namespace Vantor {

class CTileMemoryManager;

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

} // namespace Vantor
