/*
 * Keeps one process-wide hook that the constructor installs and the destructor clears, with an
 * atomic flag in front so that calls skip the mutex while nothing is injected.
 */
#include "platform/fileio/FileFaults.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

std::atomic<bool> g_injected{false};

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const FileFaultHook>& Hook()
{
    static std::shared_ptr<const FileFaultHook> hook;
    return hook;
}

void Install(std::shared_ptr<const FileFaultHook> hook)
{
    std::lock_guard guard(HookLock());
    g_injected.store(hook != nullptr);
    Hook() = std::move(hook);
}

} // namespace

CFileFaultInjection::CFileFaultInjection(FileFaultHook hook)
{
    Install(std::make_shared<const FileFaultHook>(std::move(hook)));
}

CFileFaultInjection::~CFileFaultInjection()
{
    Install(nullptr);
}

SFileFault AskFileFault(EFileOperation operation, uint64_t offset, size_t count)
{
    if (!g_injected.load(std::memory_order_relaxed)) return {};
    // The shared copy lets the hook run outside the lock and keeps it alive even if the injection
    // ends meanwhile.
    std::shared_ptr<const FileFaultHook> hook;
    {
        std::lock_guard guard(HookLock());
        hook = Hook();
    }
    // An empty std::function counts as no fault, since calling it would throw.
    return hook && *hook ? (*hook)(operation, offset, count) : SFileFault{};
}

} // namespace Platform
