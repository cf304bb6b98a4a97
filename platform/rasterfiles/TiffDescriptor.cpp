/*
 * Puts libtiff's file callbacks over a descriptor, with the object itself as the client handle.
 * Read and Write go through pread and pwrite at m_base plus m_position, so the descriptor's own
 * offset stays where it was at opening. m_end bounds the reads, grows with the writes and is what
 * Size reports. System errors are kept in m_error, because the callbacks can only return a short
 * count or -1. CloseProc does nothing, so the descriptor stays open for its owner after TIFFClose.
 */
#include "platform/rasterfiles/TiffDescriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace Platform::RasterInternal {

CTiffDescriptor::CTiffDescriptor(int fd, const char* mode) : m_fd(fd)
{
    // On failure lseek gives -1, which is taken as base 0.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    m_base = position > 0 ? uint64_t(position) : 0;
    if (mode[0] == 'r') {
        struct stat st {};
        // A 1000-byte file opened at position 200 gets m_end 800. At or past the file's end m_end
        // stays 0 and Read returns nothing.
        if (::fstat(fd, &st) == 0 && uint64_t(st.st_size) > m_base) m_end = uint64_t(st.st_size) - m_base;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    m_tiff = TIFFClientOpenExt("raster", mode, this, Read, Write, Seek, CloseProc, Size, Map, Unmap, options);
    TIFFOpenOptionsFree(options);
}

CTiffDescriptor::~CTiffDescriptor()
{
    if (m_tiff) TIFFClose(m_tiff);
}

bool CTiffDescriptor::Close()
{
    if (!m_tiff) return false;
    // TIFFClose returns no result, so the flush is made first to learn whether the data and
    // directory went out. m_writeFailed then also covers writes made during the close.
    const bool flushed = TIFFFlush(m_tiff) != 0;
    TIFFClose(m_tiff);
    // Keeps the destructor from closing the handle a second time.
    m_tiff = nullptr;
    return flushed && !m_writeFailed;
}

tmsize_t CTiffDescriptor::Read(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* self = static_cast<CTiffDescriptor*>(handle);
    if (size <= 0 || self->m_position >= self->m_end) return 0;
    size_t done = 0;
    const size_t wanted = size_t(std::min<uint64_t>(uint64_t(size), self->m_end - self->m_position));
    while (done < wanted) {
        const ssize_t n = ::pread(self->m_fd, static_cast<char*>(buffer) + done, wanted - done,
                                  off_t(self->m_base + self->m_position + done));
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error ends the loop; libtiff sees the short count.
        if (n <= 0) {
            if (n < 0) self->m_error = errno;
            break;
        }
        done += size_t(n);
    }
    self->m_position += done;
    return tmsize_t(done);
}

tmsize_t CTiffDescriptor::Write(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* self = static_cast<CTiffDescriptor*>(handle);
    // After one failed write all later ones are refused, so nothing is written behind a gap.
    if (size < 0 || self->m_writeFailed) return -1;
    size_t done = 0;
    while (done < size_t(size)) {
        const ssize_t n = ::pwrite(self->m_fd, static_cast<const char*>(buffer) + done, size_t(size) - done,
                                   off_t(self->m_base + self->m_position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            self->m_writeFailed = true;
            // A pwrite that returns 0 sets no errno, so ENOSPC is recorded for it.
            self->m_error = n < 0 ? errno : ENOSPC;
            return -1;
        }
        done += size_t(n);
    }
    self->m_position += done;
    // libtiff seeks back to patch offsets already written, and such a write must not shrink the
    // end.
    self->m_end = std::max(self->m_end, self->m_position);
    return size;
}

toff_t CTiffDescriptor::Seek(thandle_t handle, toff_t offset, int whence)
{
    auto* self = static_cast<CTiffDescriptor*>(handle);
    uint64_t origin = 0;
    if (whence == SEEK_CUR) origin = self->m_position;
    else if (whence == SEEK_END) origin = self->m_end;
    // Read and Write add m_base to the position, so the sum of all three must fit in 64 bits.
    if (offset > std::numeric_limits<uint64_t>::max() - origin - self->m_base) return toff_t(-1);
    self->m_position = origin + offset;
    return self->m_position;
}

int CTiffDescriptor::CloseProc(thandle_t) { return 0; }

toff_t CTiffDescriptor::Size(thandle_t handle) { return static_cast<CTiffDescriptor*>(handle)->m_end; }

} // namespace Platform::RasterInternal
