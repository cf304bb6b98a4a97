/*
 * Moves whole contents over descriptors by looping on read and write, and repeats calls that a
 * signal interrupted. ReplaceFile leaves the writing to the caller's fill, which gets the
 * descriptor of a CReplacementFile; Commit then puts the new file in place. ReplaceFileContent is
 * the same with WriteAll as the fill.
 */
#include "engine/foundation/files/PosixFile.h"

#include "engine/foundation/files/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor {

bool CUniqueFd::Close() noexcept
{
    if (m_fd < 0) return true;
    // The member is -1 before the result is known, so a failed close is not repeated on a number
    // that may by then belong to another file.
    return ::close(std::exchange(m_fd, -1)) == 0;
}

void CUniqueFd::Reset() noexcept
{
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes, size_t limit)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Checked before appending, so bytes never grows past limit; after a false it still holds
        // what was read earlier.
        if (bytes.size() + static_cast<size_t>(n) > limit) return false;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

bool CopyContent(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer, static_cast<size_t>(n)))) return false;
    }
}

bool ReplaceFile(const std::string& target, const std::function<bool(int fd)>& fill, unsigned mode)
{
    CReplacementFile file(target);
    if (file.GetDescriptor() < 0) {
        errno = file.GetError();
        return false;
    }
    if (!fill(file.GetDescriptor())) return false;
    if (file.Commit(mode)) return true;
    errno = file.GetError();
    return false;
}

bool ReplaceFileContent(const std::string& target, std::string_view bytes, unsigned mode)
{
    return ReplaceFile(target, [bytes](int fd) { return WriteAll(fd, bytes); }, mode);
}

} // namespace Vantor
