/*
 * Draws each fresh serial from one atomic counter, without ordering other memory.
 */
#include "engine/project/SerialNumber.h"

#include <atomic>

namespace Vantor {

CSerialNumber CSerialNumber::Next()
{
    static std::atomic<uint32_t> counter{1};
    return CSerialNumber(counter.fetch_add(1, std::memory_order_relaxed));
}

} // namespace Vantor
