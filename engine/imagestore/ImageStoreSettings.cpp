/*
 * Keeps the image store's process-wide defaults in file-local variables. One mutex guards the
 * limits and the manager, whose getters return copies; the checksum switch is a separate atomic.
 */
#include "engine/imagestore/ImageStoreSettings.h"

#include "engine/imagestore/TileMemoryManager.h"

#include <atomic>
#include <mutex>

namespace Vantor {

namespace {

std::mutex g_lock;
SBitmapSizeLimits g_limits;
CSmartPtr<CTileMemoryManager> g_manager;
std::atomic<bool> g_checksums{true};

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
    // Locals are destroyed in reverse order, so this must be declared before the guard: if the
    // last reference goes here, the manager's destructor runs with g_lock free.
    CSmartPtr<CTileMemoryManager> old;
    std::lock_guard<std::mutex> lock(g_lock);
    old = std::move(g_manager); // released after the lock is left
    g_manager = manager;
}

bool AreBitmapChecksumsEnabled()
{
    return g_checksums.load(std::memory_order_relaxed);
}

void SetBitmapChecksumsEnabled(bool enabled)
{
    g_checksums.store(enabled, std::memory_order_relaxed);
}

} // namespace Vantor
