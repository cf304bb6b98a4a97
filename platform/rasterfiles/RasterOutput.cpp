/*
 * Collects a writer's small pieces in a 64 KiB buffer and passes it to the descriptor when full or
 * at Finish. The first failure blocks later output, and its reason goes into a per-thread variable
 * that outlives the writer object, where SaveRaster picks it up.
 */
#include "platform/rasterfiles/RasterOutput.h"

#include "platform/rasterfiles/RasterFile.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace Platform::RasterInternal {

namespace {
thread_local int t_lastWriteError = 0;
} // namespace

int LastRasterWriteError() { return t_lastWriteError; }
void ResetRasterWriteError() { t_lastWriteError = 0; }

bool CRasterOutput::Flush()
{
    size_t done = 0;
    // write may take only part of the data, so the loop goes on from what is done.
    while (!m_failed && done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            t_lastWriteError = n < 0 ? errno : ENOSPC;
        } else {
            done += size_t(n);
        }
    }
    // Emptied after a failure too: the unwritten bytes are dropped, not tried again.
    m_buffer.clear();
    return !m_failed;
}

bool CRasterOutput::Write(const void* data, size_t count)
{
    if (m_failed) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // A full buffer is flushed only once more data comes, so the last bytes always wait for
        // Finish. 100000 bytes into an empty buffer write 65536 and leave 34464.
        if (m_buffer.size() == kBufferSize && !Flush()) return false;
        const size_t n = std::min(count, kBufferSize - m_buffer.size());
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
    }
    return true;
}

bool CRasterOutput::U16LE(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    return Write(b, 2);
}

bool CRasterOutput::U16BE(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    return Write(b, 2);
}

bool CRasterOutput::U32LE(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return Write(b, 4);
}

bool CRasterOutput::U32BE(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return Write(b, 4);
}

// Flush also answers false for an earlier failure, so checking this result alone is enough.
int32_t CRasterOutput::Finish()
{
    return Flush() ? kRasterSuccess : kRasterWriteFailed;
}

} // namespace Platform::RasterInternal
