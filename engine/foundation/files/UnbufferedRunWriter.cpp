#include "engine/foundation/files/UnbufferedRunWriter.h"

#include "engine/foundation/files/UnbufferedIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Vantor {

namespace {

constexpr uint64_t kPageMask = kUnbufferedAlignment - 1;

} // namespace

bool CUnbufferedRunWriter::Start(int fd, size_t capacity)
{
    m_twin.Reset();
    m_fd = fd;
    m_count = 0;
    const size_t rounded = std::max<size_t>((capacity + kPageMask) & ~size_t(kPageMask), 2 * kUnbufferedAlignment);
    if (!m_buffer || m_capacity != rounded) {
        m_buffer.reset(static_cast<uint8_t*>(std::aligned_alloc(kUnbufferedAlignment, rounded)));
        m_capacity = m_buffer ? rounded : 0;
    }
    if (!m_buffer) return false;
    m_twin = CUniqueFd(OpenUnbufferedTwin(fd));
    return bool(m_twin);
}

int CUnbufferedRunWriter::WriteOrdinary(uint64_t offset, const uint8_t* data, size_t size) const
{
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        data += n, offset += uint64_t(n), size -= size_t(n);
    }
    return 0;
}

int CUnbufferedRunWriter::Write(uint64_t offset, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!m_twin) return WriteOrdinary(offset, bytes, size);
    if (m_count > 0 && offset != m_start + m_count) {
        if (const int error = WriteGathered(true)) return error;
    }
    if (m_count == 0) m_start = offset;
    while (size > 0) {
        const size_t lead = size_t(m_start & kPageMask);
        const size_t n = std::min(m_capacity - lead - m_count, size);
        std::memcpy(m_buffer.get() + lead + m_count, bytes, n);
        m_count += n, bytes += n, size -= n;
        if (lead + m_count == m_capacity) {
            if (const int error = WriteGathered(false)) return error;
            if (!m_twin) return WriteOrdinary(m_start + m_count, bytes, size); // refused: the rest as it comes
        }
    }
    return 0;
}

int CUnbufferedRunWriter::WriteGathered(bool all)
{
    if (m_count == 0) return 0;
    uint8_t* const buffer = m_buffer.get();
    const uint64_t base = m_start & ~kPageMask; // the file offset of buffer[0]
    const size_t lead = size_t(m_start & kPageMask), end = lead + m_count;
    size_t first = lead;
    if (lead != 0 && (end >= kUnbufferedAlignment || all)) { // the partial first page
        first = std::min<size_t>(end, kUnbufferedAlignment);
        if (const int error = WriteOrdinary(m_start, buffer + lead, first - lead)) return error;
    }
    const size_t whole = end & ~size_t(kPageMask);
    while (m_twin && first < whole) {
        const ssize_t n = ::pwrite(m_twin.Get(), buffer + first, whole - first, off_t(base + first));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL) {
            m_twin.Reset(); // the file system takes no unbuffered transfer after all
            break;
        }
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        first += size_t(n);
        if (first & kPageMask) break; // a short transfer: the rest goes the ordinary way
    }
    const size_t keep = all || !m_twin ? end : whole; // bytes written by the end of this call
    if (first < keep) {
        if (const int error = WriteOrdinary(base + first, buffer + first, keep - first)) return error;
        first = keep;
    }
    if (first >= end) {
        m_start = base + end;
        m_count = 0;
        return 0;
    }
    if (first == lead) return 0; // nothing written: all stays where it is
    // A partial last page stays gathered, at the buffer's start.
    std::memmove(buffer, buffer + first, end - first);
    m_start = base + first;
    m_count = end - first;
    return 0;
}

int CUnbufferedRunWriter::Flush()
{
    return WriteGathered(true);
}

int CUnbufferedRunWriter::Stop()
{
    const int error = WriteGathered(true);
    m_count = 0;
    m_twin.Reset();
    return error;
}

} // namespace Vantor
