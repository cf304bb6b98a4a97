#include "platform/fileio/PrivateWorkFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kNameAttempts = 100;

std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kAlphabet[b % (sizeof kAlphabet - 1)];
    return suffix;
}

// Empties the open folder (which it closes); 0 or the first errno.
int EmptyFolder(int folderFd)
{
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        const int error = errno;
        ::close(folderFd);
        return error;
    }
    int result = 0;
    const auto note = [&result](int error) {
        if (result == 0) result = error;
    };
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            note(errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                note(errno);
                continue;
            }
            if (const int error = EmptyFolder(sub)) note(error);
            if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0) note(errno);
        } else if (::unlinkat(folderFd, name.c_str(), 0) != 0) {
            note(errno);
        }
    }
    ::closedir(dir);
    return result;
}

} // namespace

CPrivateWorkFolder::~CPrivateWorkFolder()
{
    Remove();
}

int CPrivateWorkFolder::Create(const std::filesystem::path& parent, std::string_view prefix)
{
    if (!m_path.empty()) return EBUSY;
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) return EINVAL;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path candidate = parent / (std::string(prefix) + RandomSuffix());
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            m_path = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int CPrivateWorkFolder::Remove()
{
    if (m_path.empty()) return 0;
    const int result = RemoveFolderTree(m_path);
    m_path.clear();
    return result;
}

int RemoveFolderTree(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const int emptied = EmptyFolder(fd);
    if (::rmdir(folder.c_str()) != 0) return emptied ? emptied : errno;
    return emptied;
}

} // namespace Platform
