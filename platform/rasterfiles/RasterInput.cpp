/*
 * Serves sequential reads from one 64 KiB buffer that pread refills, while ReadAt goes past the
 * buffer for scattered data. The position in the file equals the buffer's start plus the place in
 * the buffer, and Seek, Fill and Read keep the two in step. The size taken at construction bounds
 * each read and is lowered if the file proves shorter. A system error is remembered and not
 * cleared, so ShortReadCode can later tell it from a file that is too short.
 */
#include "platform/rasterfiles/RasterInput.h"

#include "platform/fileio/PositionedIO.h"
#include "platform/rasterfiles/RasterFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::RasterInternal {

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

CRasterInput::CRasterInput(int fd) : m_fd(fd), m_buffer(kBufferSize)
{
    struct stat st {};
    // fstat runs again only when no size was found, to tell a failure from an empty file. A size
    // of 0 makes each read of one or more bytes fail.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) m_size = uint64_t(st.st_size);
    else if (fd >= 0 && ::fstat(fd, &st) != 0) m_error = errno;
}

bool CRasterInput::Seek(uint64_t position)
{
    if (position > m_size) return false;
    m_position = position;
    // A target within the buffered bytes only moves the place in the buffer: with a start of 1000,
    // seeking to 1500 sets it to 500. Otherwise the buffer is emptied and the next read fills it.
    if (position >= m_bufferStart && position - m_bufferStart <= m_bufferEnd) {
        m_bufferPosition = size_t(position - m_bufferStart);
    } else {
        m_bufferStart = position;
        m_bufferPosition = m_bufferEnd = 0;
    }
    return true;
}

// Called with the buffer used up; reloads it from the current position. A partly filled buffer
// still counts as success, and the next call then finds nothing left and fails.
bool CRasterInput::Fill()
{
    m_bufferStart = m_position;
    m_bufferPosition = m_bufferEnd = 0;
    const size_t wanted = size_t(std::min<uint64_t>(m_buffer.size(), m_size - m_position));
    while (m_bufferEnd < wanted) {
        const ssize_t n = ::pread(m_fd, m_buffer.data() + m_bufferEnd, wanted - m_bufferEnd,
                                  off_t(m_bufferStart + m_bufferEnd));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The file shrank under us, or the system failed: what is left is gone.
            if (n < 0) m_error = errno;
            // Lowering the size makes Remaining truthful, so later reads fail at once without
            // asking the system again.
            m_size = m_bufferStart + m_bufferEnd;
            break;
        }
        m_bufferEnd += size_t(n);
    }
    return m_bufferEnd > 0;
}

bool CRasterInput::Read(void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    // Refused before anything is copied, so a count taken from a damaged file cannot bring a
    // partial result.
    if (count > Remaining()) {
        Seek(m_size);
        return false;
    }
    while (count > 0) {
        if (m_bufferPosition == m_bufferEnd && !Fill()) {
            Seek(m_size);
            return false;
        }
        const size_t n = std::min(count, m_bufferEnd - m_bufferPosition);
        std::memcpy(out, m_buffer.data() + m_bufferPosition, n);
        out += n;
        count -= n;
        m_bufferPosition += n;
        m_position += n;
    }
    return true;
}

bool CRasterInput::ReadAt(uint64_t position, void* buffer, size_t count)
{
    // Compared by subtraction, because position + count could wrap around for huge values.
    if (position > m_size || count > m_size - position) return false;
    if (const int error = Platform::ReadAt(m_fd, position, buffer, count)) {
        if (error != ENODATA) m_error = error; // ENODATA: the file shrank, it is too short
        return false;
    }
    return true;
}

// At the end of the file the value becomes 255, from the -1 of ReadByte, so only the result tells
// whether it counts.
bool CRasterInput::U8(uint8_t& value)
{
    const int byte = ReadByte();
    value = uint8_t(byte);
    return byte >= 0;
}

bool CRasterInput::U16LE(uint16_t& value)
{
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool CRasterInput::U16BE(uint16_t& value)
{
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    value = uint16_t(b[0] << 8 | b[1]);
    return true;
}

bool CRasterInput::U32LE(uint32_t& value)
{
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    // The bytes are widened before shifting, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool CRasterInput::U32BE(uint32_t& value)
{
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}

int32_t CRasterInput::ShortReadCode(int32_t code) const
{
    return m_error ? kRasterReadFailed : code;
}

} // namespace Platform::RasterInternal
