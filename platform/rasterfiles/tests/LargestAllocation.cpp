/*
 * Replaces the global operator new and delete with malloc and free, noting the largest size
 * requested while the calling thread is being watched. A CLargestAllocation resets the record and
 * starts the watch, and its destructor ends it. The record belongs to the thread, not the object,
 * so two watchers alive on one thread would disturb each other.
 */
#include "LargestAllocation.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_watching = false;
thread_local size_t t_largest = 0;
} // namespace

namespace {
void* Allocate(std::size_t size) noexcept
{
    // Noted before malloc is tried, so a request that fails counts too.
    if (t_watching) t_largest = std::max(t_largest, size);
    // malloc(0) may return null, which AllocateOrThrow would take for a lack of memory.
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size)
{
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
} // namespace

// Every unaligned form, so that no block is taken by one allocator and given back to another.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace RasterTests {

CLargestAllocation::CLargestAllocation()
{
    t_largest = 0;
    t_watching = true;
}

CLargestAllocation::~CLargestAllocation() { t_watching = false; }

size_t CLargestAllocation::Get() const { return t_largest; }

} // namespace RasterTests
