#include "platform/vmem/VirtualMemory.h"

#include <sys/mman.h>

#include <cerrno>

#include <atomic>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

std::atomic<bool> g_injected{false};
std::mutex g_hookLock;
std::shared_ptr<const VirtualMemoryFaultHook> g_hook;

bool Injected(EVirtualMemoryOperation operation)
{
    if (!g_injected.load(std::memory_order_relaxed)) return false;
    std::shared_ptr<const VirtualMemoryFaultHook> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_hook;
    }
    return hook && *hook && (*hook)(operation);
}

void Install(std::shared_ptr<const VirtualMemoryFaultHook> hook)
{
    std::lock_guard guard(g_hookLock);
    g_injected.store(hook != nullptr);
    g_hook = std::move(hook);
}

} // namespace

void* ReserveAddressSpace(size_t bytes)
{
    if (bytes == 0 || Injected(EVirtualMemoryOperation::Reserve)) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void ReleaseAddressSpace(void* address, size_t bytes)
{
    if (address) munmap(address, bytes);
}

bool CommitMemory(void* address, size_t bytes)
{
    if (!address || Injected(EVirtualMemoryOperation::Commit)) return false;
    if (mprotect(address, bytes, PROT_READ | PROT_WRITE) != 0) return false;
    // Fault the pages in with one call rather than one trap per page on first touch. A kernel
    // without MADV_POPULATE_WRITE leaves them to the first touch; no memory to be had fails.
    if (madvise(address, bytes, MADV_POPULATE_WRITE) != 0 && errno == ENOMEM) {
        mprotect(address, bytes, PROT_NONE);
        return false;
    }
    return true;
}

void DecommitMemory(void* address, size_t bytes)
{
    if (!address) return;
    madvise(address, bytes, MADV_DONTNEED);
    mprotect(address, bytes, PROT_NONE);
}

CVirtualMemoryFaultInjection::CVirtualMemoryFaultInjection(VirtualMemoryFaultHook hook)
{
    Install(std::make_shared<const VirtualMemoryFaultHook>(std::move(hook)));
}

CVirtualMemoryFaultInjection::~CVirtualMemoryFaultInjection()
{
    Install(nullptr);
}

} // namespace Platform
