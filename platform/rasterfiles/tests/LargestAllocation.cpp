#include "LargestAllocation.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_watching = false;
thread_local size_t t_largest = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (t_watching) t_largest = std::max(t_largest, size);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace RasterTests {

CLargestAllocation::CLargestAllocation()
{
    t_largest = 0;
    t_watching = true;
}

CLargestAllocation::~CLargestAllocation() { t_watching = false; }

size_t CLargestAllocation::Get() const { return t_largest; }

} // namespace RasterTests
