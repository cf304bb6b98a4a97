/*
 * Makes and checks folders by path, then works inside them through an open descriptor. A caller
 * gets a folder ready with MakePrivateFolder, opens it with OpenPrivateFolder and passes that
 * descriptor to the functions that create or remove files. Ownership is compared with the
 * effective user id throughout. Descriptors handed out through fd belong to the caller, who must
 * close them.
 */
#include "platform/fileio/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr int kNameAttempts = 100;

// Repeats an open that a signal interrupted; any other failure returns -1 with errno left for the
// caller.
int RetryOpen(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int RetryOpenAt(int folderFd, const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(folderFd, path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Six characters of [A-Za-z0-9] from the system's random source.
std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    // A failed or short read falls back to random_device for all six bytes.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    std::string suffix;
    // The alphabet has 62 characters, sizeof less the closing zero: byte 200 gives 200 % 62 = 14,
    // the letter 'O'. Names may still collide, so the exclusive create decides, not the suffix.
    for (unsigned char b : bytes) suffix += kAlphabet[b % (sizeof kAlphabet - 1)];
    return suffix;
}

} // namespace

int MakePrivateFolder(const std::filesystem::path& folder)
{
    // Another process may make or remove the entry between these calls, so the steps are repeated,
    // but at most three times. If no folder stands there afterwards, the open below reports it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::mkdir(folder.c_str(), kFolderMode) == 0) break;
        if (errno != EEXIST) return errno;
        struct stat st{};
        // lstat looks at a link itself, so a link to a folder is not taken for a folder but
        // removed.
        if (::lstat(folder.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (st.st_uid != ::geteuid()) return EPERM;
        if (S_ISDIR(st.st_mode)) break;
        if (::unlink(folder.c_str()) != 0 && errno != ENOENT) return errno;
    }
    // The mode is set on the open folder, so a link swapped in meanwhile is never followed.
    int fd = RetryOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st{};
    int result = 0;
    // Owner and mode are checked again on the descriptor, because the path may have changed since
    // the loop. The mask 07777 includes the special bits, so 02700 is also set back to 0700.
    if (::fstat(fd, &st) != 0) result = errno;
    else if (st.st_uid != ::geteuid()) result = EPERM;
    else if ((st.st_mode & 07777) != kFolderMode && ::fchmod(fd, kFolderMode) != 0) result = errno;
    ::close(fd);
    return result;
}

int OpenPrivateFolder(const std::filesystem::path& folder, int& fd)
{
    fd = -1;
    const int opened = RetryOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return errno;
    struct stat st{};
    if (::fstat(opened, &st) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(opened);
        return error;
    }
    // Any permission for group or others is refused: 0750 & 077 is 050, not zero. The mode is not
    // repaired here; that is left to MakePrivateFolder.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(opened);
        return EPERM;
    }
    fd = opened;
    return 0;
}

int CreateAnonymousFile(int folderFd, std::string_view prefix, int& fd)
{
    fd = RetryOpenAt(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kFileMode);
    if (fd >= 0) return 0;
    // These errors mean that the file system or kernel lacks O_TMPFILE; others, such as a full
    // disk, are returned without trying a named file.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    std::string name;
    if (const int error = CreateUniqueFile(folderFd, prefix, name, fd)) return error;
    ::unlinkat(folderFd, name.c_str(), 0);
    return 0;
}

int CreateUniqueFile(int folderFd, std::string_view prefix, std::string& name, int& fd)
{
    fd = -1;
    name.clear();
    // A slash would lead out of the open folder, and a zero byte would cut the name short in the
    // system call.
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) return EINVAL;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = std::string(prefix) + RandomSuffix();
        // O_EXCL makes an existing name, even a dangling link, fail with EEXIST, which leads to a
        // new suffix; other errors end the search at once.
        fd = RetryOpenAt(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            name = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int RemoveOwnedFile(int folderFd, const std::string& name)
{
    struct stat st{};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // The link itself is examined, so it fails the regular file test whatever it points to.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return EPERM;
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 ? 0 : errno;
}

bool IsWritableFolder(const std::filesystem::path& folder)
{
    struct stat st{};
    // Making entries needs write and search permission together. Unlike the other checks here,
    // stat follows links, and access tests the real user id.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace Platform
