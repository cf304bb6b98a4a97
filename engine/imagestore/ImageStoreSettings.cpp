#include "engine/imagestore/ImageStoreSettings.h"

#include "engine/imagestore/TileMemoryManager.h"

#include <mutex>

namespace Vantor {

namespace {

std::mutex g_lock;
SBitmapSizeLimits g_limits;
CSmartPtr<CTileMemoryManager> g_manager;

} // namespace

SBitmapSizeLimits GetBitmapSizeLimits()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_limits;
}

void SetBitmapSizeLimits(const SBitmapSizeLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_limits = limits;
}

CSmartPtr<CTileMemoryManager> GetDefaultTileMemoryManager()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_manager;
}

void SetDefaultTileMemoryManager(CTileMemoryManager* manager)
{
    CSmartPtr<CTileMemoryManager> old;
    std::lock_guard<std::mutex> lock(g_lock);
    old = std::move(g_manager); // released after the lock is left
    g_manager = manager;
}

} // namespace Vantor
