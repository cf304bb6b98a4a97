#include "plugins/qtvr/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qtvr {

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

namespace {

int OpenWith(const std::filesystem::path& path, int flags, int& fd)
{
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

} // namespace

int CFileHandle::OpenRead(const std::filesystem::path& path)
{
    Close();
    return OpenWith(path, O_RDONLY, m_fd);
}

int CFileHandle::Create(const std::filesystem::path& path)
{
    Close();
    return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC, m_fd);
}

int CFileHandle::CreateNew(const std::filesystem::path& path)
{
    Close();
    return OpenWith(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, m_fd);
}

int CFileHandle::ReadAt(uint64_t offset, std::span<uint8_t> buffer) const
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(m_fd, buffer.data() + done, buffer.size() - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENODATA;
        done += size_t(n);
    }
    return 0;
}

int CFileHandle::WriteAt(uint64_t offset, std::span<const uint8_t> data) const
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(m_fd, data.data() + done, data.size() - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += size_t(n);
    }
    return 0;
}

int CFileHandle::Size(uint64_t& size) const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return errno;
    size = uint64_t(st.st_size);
    return 0;
}

int CFileHandle::SyncAndClose()
{
    int error = ::fsync(m_fd) != 0 ? errno : 0;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    return error;
}

void CFileHandle::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

} // namespace Qtvr
