/*
 * Makes a randomly named work folder and deletes folder trees. All removal goes through
 * EmptyFolder, which walks down by descriptors and unlinks entries relative to the folder they are
 * in. The public functions differ in how they obtain that descriptor and whether they then remove
 * the folder itself. CPrivateWorkFolder holds just the path, and its destructor removes the tree
 * and drops any error.
 */
#include "platform/fileio/PrivateWorkFolder.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Empties the open folder (which it closes); 0 or the first errno.
int EmptyFolder(int folderFd)
{
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        const int error = errno;
        ::close(folderFd);
        return error;
    }
    int result = 0;
    const auto note = [&result](int error) {
        // Keeps the first error while the loop goes on, so one stubborn entry does not save the
        // others.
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
            // If the entry became a link after the check above, this open fails instead of leaving
            // the tree.
            const int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                note(errno);
                continue;
            }
            // The subfolder must be emptied first, as only an empty folder can be removed. Each
            // level of depth holds one more descriptor open.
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
    // A second Create would lose the path of the first folder, which would then never be removed.
    if (!m_path.empty()) return EBUSY;
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) return EINVAL;
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp writes the random letters over the X's in place, so the path is stored only after it
    // succeeds.
    if (!::mkdtemp(name.data())) return errno;
    m_path = std::move(name);
    return 0;
}

int CPrivateWorkFolder::Remove()
{
    if (m_path.empty()) return 0;
    const int result = RemoveFolderTree(m_path);
    m_path.clear();
    return result;
}

int EmptyOpenFolder(int folderFd)
{
    // EmptyFolder closes what it is given, so it gets a duplicate and the caller's descriptor
    // stays open.
    const int own = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return errno;
    return EmptyFolder(own);
}

int RemoveFolderTree(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const int emptied = EmptyFolder(fd);
    // Tried even after an error; the earlier error is preferred because it tells why the folder is
    // not empty.
    if (::rmdir(folder.c_str()) != 0) return emptied ? emptied : errno;
    return emptied;
}

int RemoveOwnedFolderTree(int parentFd, const std::string& name)
{
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A file or link in place of a folder fails with one of these two, reported as EPERM.
    if (fd < 0) return errno == ENOTDIR || errno == ELOOP ? EPERM : errno;
    struct stat st{};
    // The owner is read from the open descriptor, so the folder checked is the one emptied.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return EPERM;
    }
    const int emptied = EmptyFolder(fd);
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) return emptied ? emptied : errno;
    return emptied;
}

} // namespace Platform
