// CRasterOutput: a buffered writer into a file descriptor for the format writers. A failed write
// is remembered: later writes do nothing and Finish reports kRasterWriteFailed. The system's reason
// of the thread's last failed write stays readable (LastRasterWriteError) until reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::RasterInternal {

class CRasterOutput {
public:
    explicit CRasterOutput(int fd) : m_fd(fd) { m_buffer.reserve(kBufferSize); }

    bool Write(const void* data, size_t count);
    bool U8(uint8_t value) { return Write(&value, 1); }
    bool U16LE(uint16_t value);
    bool U16BE(uint16_t value);
    bool U32LE(uint32_t value);
    bool U32BE(uint32_t value);
    bool Failed() const { return m_failed; }
    // Writes what is buffered; kRasterSuccess or kRasterWriteFailed.
    int32_t Finish();

private:
    static constexpr size_t kBufferSize = 1 << 16;
    bool Flush();

    int m_fd;
    std::vector<uint8_t> m_buffer;
    bool m_failed = false;
};

// The errno of this thread's last failed write (ENOSPC for a write that wrote nothing); 0 after
// a reset.
int LastRasterWriteError();
void ResetRasterWriteError();

} // namespace Platform::RasterInternal
