/*
 * Moves whole buffers to and from files by repeating single system calls, and sets file lengths.
 * ReadAt and WriteAt check the range once, then loop over TransferOnce, which asks the fault hook
 * before each call and caps its size. The position lives in local variables, not in the
 * descriptor.
 */
#include "platform/fileio/PositionedIO.h"

#include "platform/fileio/FileFaults.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// The most one system call moves (Linux transfers at most 0x7ffff000 bytes at once).
constexpr size_t kMaxChunk = 0x40000000;

// The offset range must fit off_t.
bool RangeFits(uint64_t offset, size_t count)
{
    constexpr uint64_t kMax = static_cast<uint64_t>(LLONG_MAX);
    // Subtracting instead of adding avoids overflow; the first test must come first, or kMax -
    // offset would wrap around.
    return offset <= kMax && count <= kMax - offset;
}

// One call, through the fault hook: bytes moved, or -1 with errno set.
template <class Call>
ssize_t TransferOnce(EFileOperation operation, uint64_t offset, size_t count, Call call)
{
    const SFileFault fault = AskFileFault(operation, offset, count);
    if (fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    // A 3 GiB request therefore takes at least three calls. A fault limit of 0 returns 0 without a
    // system call, which the callers treat as no progress.
    count = std::min({count, fault.limit, kMaxChunk});
    if (count == 0) return 0;
    return call(count);
}

} // namespace

int ReadAt(int fd, uint64_t offset, void* buffer, size_t count)
{
    if (!RangeFits(offset, count)) return EINVAL;
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t n = TransferOnce(EFileOperation::Read, offset, count, [&](size_t chunk) {
            return ::pread(fd, at, chunk, static_cast<off_t>(offset));
        });
        if (n < 0) {
            // Nothing moved, so the same range is tried again, and the fault hook is asked again
            // too.
            if (errno == EINTR) continue;
            return errno;
        }
        // The bytes read before the end stay in the buffer, although the result is an error.
        if (n == 0) return ENODATA;
        at += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return 0;
}

int WriteAt(int fd, uint64_t offset, const void* buffer, size_t count)
{
    if (!RangeFits(offset, count)) return EINVAL;
    const auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t n = TransferOnce(EFileOperation::Write, offset, count, [&](size_t chunk) {
            return ::pwrite(fd, at, chunk, static_cast<off_t>(offset));
        });
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        at += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return 0;
}

int ReserveFileSize(int fd, uint64_t length)
{
    if (!RangeFits(length, 0)) return EINVAL;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return errno;
    // Asked before the file is changed, so an injected error leaves its length as it was.
    const SFileFault fault = AskFileFault(EFileOperation::Reserve, 0, static_cast<size_t>(length));
    if (fault.error != 0) return fault.error;
    const auto wanted = static_cast<off_t>(length);
    // Only growth reserves space. This also keeps a length of 0 away from fallocate, which rejects
    // it.
    if (wanted > st.st_size) {
        int result;
        do {
            // Mode 0 also raises the file's length, so no ftruncate is needed after success.
            // Starting at offset 0 fills holes in the existing part as well.
            result = ::fallocate(fd, 0, 0, wanted);
        } while (result != 0 && errno == EINTR);
        if (result == 0) return 0;
        // Only a missing ability to reserve falls through to ftruncate; a full disk is reported
        // here.
        if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    }
    while (::ftruncate(fd, wanted) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int DuplicateDescriptor(int fd)
{
    // The copy shares the open file's status flags and file position with the original.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void CloseDescriptor(int fd)
{
    // A negative descriptor is ignored, so the result of a failed open or duplicate may be passed.
    // Close is not repeated after EINTR, since Linux has released the number by then.
    if (fd >= 0) ::close(fd);
}

uint32_t PageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint32_t>(size) : 4096u;
}

} // namespace Platform
