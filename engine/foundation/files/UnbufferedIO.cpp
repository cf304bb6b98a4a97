#include "engine/foundation/files/UnbufferedIO.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>

namespace Vantor {

namespace {

std::atomic<int> g_refusals{0};

} // namespace

bool IsUnbufferedTransfer(uint64_t offset, const void* buffer, size_t size)
{
    constexpr uint64_t mask = kUnbufferedAlignment - 1;
    return size != 0 && (offset & mask) == 0 && (reinterpret_cast<uintptr_t>(buffer) & mask) == 0 &&
           (uint64_t(size) & mask) == 0;
}

int OpenUnbufferedTwin(int fd)
{
    if (fd < 0 || g_refusals.load(std::memory_order_relaxed) > 0) return -1;
    // The descriptor's link in /proc opens the file itself, named or not.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    int twin;
    do {
        twin = ::open(link.c_str(), O_RDWR | O_DIRECT | O_CLOEXEC);
    } while (twin < 0 && errno == EINTR);
    return twin;
}

CUnbufferedRefusal::CUnbufferedRefusal()
{
    g_refusals.fetch_add(1, std::memory_order_relaxed);
}

CUnbufferedRefusal::~CUnbufferedRefusal()
{
    g_refusals.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace Vantor
