#include "plugins/qtvr/FileHandle.h"

#include "platform/fileio/PositionedIO.h"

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
    return Platform::ReadAt(m_fd, offset, buffer.data(), buffer.size());
}

int CFileHandle::WriteAt(uint64_t offset, std::span<const uint8_t> data) const
{
    return Platform::WriteAt(m_fd, offset, data.data(), data.size());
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
