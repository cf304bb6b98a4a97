// How the scratch files of a bitmap's tile store are opened.
//
// Through the page cache while the process's scratch data so opened fit in a share of memory: a
// quarter of the physical memory, and half of what the system has available when the files are
// made. The system then keeps written tiles in memory it does not otherwise need and hands them
// back without the disk. Beyond that share the files bypass the cache (unbuffered), so that a tile
// passes once through memory and the scratch data do not push out the rest of the system's cache.
//
// CBufferedScratchShare holds its bytes of the process's buffered scratch while it lives.
#pragma once

#include "engine/foundation/files/TemporaryFile.h"

#include <cstdint>
#include <optional>

namespace Vantor {

struct SScratchMemoryFigures {
    uint64_t total = 0;     // physical memory
    uint64_t available = 0; // what the system could hand out now without swapping
};

// Page cache for bytes more of scratch data when, with the bytes already buffered, they stay within
// the share of memory described above.
EFileBuffering ChooseScratchBuffering(uint64_t bytes, uint64_t bufferedInUse, const SScratchMemoryFigures& memory);

// The machine's figures, or those set by SetScratchMemoryFigures.
SScratchMemoryFigures GetScratchMemoryFigures();
// Figures to use instead of the machine's (tests and benchmarks); nullopt returns to the machine's.
void SetScratchMemoryFigures(std::optional<SScratchMemoryFigures> figures);

class CBufferedScratchShare {
public:
    CBufferedScratchShare() = default;
    // A share of bytes when the process's buffered scratch with them still gets the page cache;
    // otherwise an empty share (the files are then to be unbuffered).
    static CBufferedScratchShare Take(uint64_t bytes);
    ~CBufferedScratchShare();
    CBufferedScratchShare(CBufferedScratchShare&& other) noexcept;
    CBufferedScratchShare& operator=(CBufferedScratchShare&& other) noexcept;
    CBufferedScratchShare(const CBufferedScratchShare&) = delete;
    CBufferedScratchShare& operator=(const CBufferedScratchShare&) = delete;

    bool IsHeld() const { return m_bytes != 0; }
    EFileBuffering GetBuffering() const { return IsHeld() ? EFileBuffering::Buffered : EFileBuffering::Unbuffered; }
    // The process's buffered scratch bytes now.
    static uint64_t GetBytesInUse();

private:
    explicit CBufferedScratchShare(uint64_t bytes) : m_bytes(bytes) {}
    void Release();

    uint64_t m_bytes = 0;
};

} // namespace Vantor
