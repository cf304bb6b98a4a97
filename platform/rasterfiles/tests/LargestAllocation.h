// The largest single block operator new gave the calling thread while a CLargestAllocation lives
// (this test binary replaces the global operator new and delete to see them).
#pragma once

#include <cstddef>

namespace RasterTests {

class CLargestAllocation {
public:
    CLargestAllocation();
    ~CLargestAllocation();
    CLargestAllocation(const CLargestAllocation&) = delete;
    CLargestAllocation& operator=(const CLargestAllocation&) = delete;

    size_t Get() const;
};

} // namespace RasterTests
