#include "engine/foundation/files/FolderTree.h"

#include "engine/foundation/files/PosixFile.h"
#include "platform/fileio/PrivateWorkFolder.h"
#include "platform/xdg/XdgFolders.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Vantor {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxCopyDepth = 12;

std::mutex& OwnedLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<fs::path>& AddedOwnedFolders()
{
    static std::vector<fs::path> folders;
    return folders;
}

// The real path of an existing folder; empty when it cannot be resolved.
fs::path RealPath(const fs::path& path)
{
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? fs::path() : real;
}

// a == b or a lies below b (both real, absolute paths).
bool IsSameOrInside(const fs::path& a, const fs::path& b)
{
    const std::string& as = a.native();
    const std::string& bs = b.native();
    if (as.size() < bs.size() || as.compare(0, bs.size(), bs) != 0) return false;
    return as.size() == bs.size() || as[bs.size()] == '/' || bs == "/";
}

// "/", the home folder and its parents: never deleted, never accepted as owned.
bool IsProtectedFolder(const fs::path& real)
{
    if (real.empty() || real == "/") return true;
    const fs::path home = RealPath(Platform::HomeFolder());
    return !home.empty() && IsSameOrInside(home, real);
}

// The entries of a folder, without "." and "..".
std::vector<std::string> ListFolder(int folderFd)
{
    std::vector<std::string> names;
    const int fd = ::dup(folderFd);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Copies one regular file; an existing target (a link included) is left as it is.
void CopyNewFile(const fs::path& source, const fs::path& target)
{
    CUniqueFd from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!from || ::fstat(from.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    CUniqueFd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
    if (!to) return;
    if (!CopyContent(from.Get(), to.Get()) || !to.Close()) ::unlink(target.c_str());
}

void CopyTree(const fs::path& root, const fs::path& source, const fs::path& target, int depth)
{
    if (depth > kMaxCopyDepth) return;
    CUniqueFd folder(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return;
    for (const std::string& name : ListFolder(folder.Get())) {
        const fs::path from = source / name, to = target / name;
        struct stat st{};
        if (::lstat(from.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            const fs::path real = RealPath(from);
            if (real.empty() || !IsSameOrInside(real, root) || ::stat(real.c_str(), &st) != 0) continue;
        }
        if (S_ISDIR(st.st_mode)) {
            struct stat existing{};
            if (::mkdir(to.c_str(), 0777) != 0 && errno != EEXIST) continue;
            if (::lstat(to.c_str(), &existing) != 0 || !S_ISDIR(existing.st_mode)) continue;
            CopyTree(root, from, to, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            CopyNewFile(from, to);
        }
    }
}

} // namespace

void CreateFolderTree(std::string_view path)
{
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
}

void RemoveFolder(std::string_view path)
{
    ::rmdir(std::string(path).c_str());
}

void AddOwnedFolder(const fs::path& folder)
{
    std::lock_guard guard(OwnedLock());
    AddedOwnedFolders().push_back(folder);
}

std::vector<fs::path> GetOwnedFolders()
{
    std::vector<fs::path> folders{Platform::UserCacheFolder(), Platform::UserDataFolder()};
    std::lock_guard guard(OwnedLock());
    folders.insert(folders.end(), AddedOwnedFolders().begin(), AddedOwnedFolders().end());
    return folders;
}

bool DeleteFolderTree(std::string_view folder)
{
    // Without its trailing separators, or O_NOFOLLOW would not see a link at the end.
    std::string trimmed(folder);
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const fs::path path(trimmed);
    if (!path.is_absolute()) return false;
    // The folder is opened first (refusing a link), and the checks are made on the path that the
    // open descriptor really has, so a link swapped in after the checks cannot redirect the delete.
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return false;
    const fs::path real = RealPath("/proc/self/fd/" + std::to_string(fd.Get()));
    if (IsProtectedFolder(real)) return false;
    bool owned = false;
    for (const fs::path& candidate : GetOwnedFolders()) {
        const fs::path root = RealPath(candidate);
        if (!IsProtectedFolder(root) && IsSameOrInside(real, root)) owned = true;
    }
    if (!owned) return false;
    const bool content = Platform::EmptyOpenFolder(fd.Get()) == 0;
    fd.Reset();
    return content && ::rmdir(real.c_str()) == 0;
}

void CopyFolderTree(std::string_view source, std::string_view target, int depth)
{
    const fs::path root = RealPath(fs::path(source));
    if (root.empty()) return;
    CopyTree(root, root, fs::path(target), depth);
}

} // namespace Vantor
