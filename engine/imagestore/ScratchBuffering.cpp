#include "engine/imagestore/ScratchBuffering.h"

#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace Vantor {

namespace {

std::atomic<uint64_t> g_bufferedBytes{0};

std::mutex g_figuresLock;
std::optional<SScratchMemoryFigures> g_figures;

} // namespace

EFileBuffering ChooseScratchBuffering(uint64_t bytes, uint64_t bufferedInUse, const SScratchMemoryFigures& memory)
{
    const uint64_t share = std::min(memory.total / 4, memory.available / 2);
    const bool fits = bytes <= share && bufferedInUse <= share - bytes;
    return fits ? EFileBuffering::Buffered : EFileBuffering::Unbuffered;
}

SScratchMemoryFigures GetScratchMemoryFigures()
{
    {
        std::lock_guard<std::mutex> guard(g_figuresLock);
        if (g_figures) return *g_figures;
    }
    constexpr uint64_t kMB = 1ull << 20;
    return {uint64_t(Platform::GetTotalPhysicalMemoryMB()) * kMB, uint64_t(Platform::GetAvailablePhysicalMemoryMB()) * kMB};
}

void SetScratchMemoryFigures(std::optional<SScratchMemoryFigures> figures)
{
    std::lock_guard<std::mutex> guard(g_figuresLock);
    g_figures = figures;
}

CBufferedScratchShare CBufferedScratchShare::Take(uint64_t bytes)
{
    if (bytes == 0) return {};
    const SScratchMemoryFigures memory = GetScratchMemoryFigures();
    uint64_t inUse = g_bufferedBytes.load(std::memory_order_relaxed);
    do {
        if (ChooseScratchBuffering(bytes, inUse, memory) != EFileBuffering::Buffered) return {};
    } while (!g_bufferedBytes.compare_exchange_weak(inUse, inUse + bytes, std::memory_order_relaxed));
    return CBufferedScratchShare(bytes);
}

CBufferedScratchShare::~CBufferedScratchShare() { Release(); }

CBufferedScratchShare::CBufferedScratchShare(CBufferedScratchShare&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, 0))
{
}

CBufferedScratchShare& CBufferedScratchShare::operator=(CBufferedScratchShare&& other) noexcept
{
    if (this != &other) {
        Release();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void CBufferedScratchShare::Release()
{
    if (m_bytes) g_bufferedBytes.fetch_sub(std::exchange(m_bytes, 0), std::memory_order_relaxed);
}

uint64_t CBufferedScratchShare::GetBytesInUse() { return g_bufferedBytes.load(std::memory_order_relaxed); }

} // namespace Vantor
