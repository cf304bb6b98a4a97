#include "engine/foundation/files/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor {

namespace {

// Room for ".", ".~", the process id and "-" with six more characters within a name's 255 bytes.
constexpr size_t kLongestNamePart = 200;

struct SPlace {
    std::string folder; // "" or ending in '/'
    std::string name;
};

SPlace Split(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return {std::string(), target};
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// The start of the names of the temporaries for this name: ".<name>.~".
std::string TemporaryPrefix(const std::string& name)
{
    return "." + name.substr(0, kLongestNamePart) + ".~";
}

// Removes the temporaries that writers of this name left when they died.
void RemoveStaleTemporaries(const SPlace& place)
{
    const std::string prefix = TemporaryPrefix(place.name);
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(place.folder.empty() ? "." : place.folder.c_str()),
                                                     &::closedir);
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-') continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue; // its writer still runs
        const std::string path = place.folder + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
    }
}

std::string NewTemporaryName(const SPlace& place)
{
    static std::atomic<unsigned> counter{0};
    return place.folder + TemporaryPrefix(place.name) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

} // namespace

int CheckReplaceable(const std::string& target)
{
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(status.st_mode)) return 0; // the link goes, what it names stays
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    if (::access(target.c_str(), W_OK) != 0) return errno;
    // The superuser may write anything; a file nobody may write is still kept.
    return (status.st_mode & 0222) == 0 ? EACCES : 0;
}

CReplacementFile::CReplacementFile(const std::string& target) : m_target(target)
{
    if ((m_error = CheckReplaceable(target)) != 0) return;
    const SPlace place = Split(m_target);
    if (place.name.empty()) {
        m_error = EISDIR;
        return;
    }
    RemoveStaleTemporaries(place);

    m_fd = CUniqueFd(::open(place.folder.empty() ? "." : place.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (m_fd) {
        m_unnamed = true;
        m_keep = CUniqueFd(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!m_keep) {
            m_error = errno;
            m_fd.Reset();
        }
        return;
    }
    // No unnamed files here: a hidden name that the next writer can tell for ours.
    m_temporary = NewTemporaryName(place) + "XXXXXX";
    m_fd = CUniqueFd(::mkostemp(m_temporary.data(), O_CLOEXEC));
    if (!m_fd) {
        m_error = errno;
        m_temporary.clear();
    }
}

CReplacementFile::~CReplacementFile()
{
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

CUniqueFd CReplacementFile::TakeDescriptor()
{
    return std::move(m_fd);
}

bool CReplacementFile::Publish()
{
    if (!m_unnamed) return true;
    // Linked in under a name of its own, only for the moment until the rename.
    const std::string fdPath = "/proc/self/fd/" + std::to_string(m_keep.Get());
    const SPlace place = Split(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = NewTemporaryName(place);
        if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(m_keep.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            m_temporary = std::move(name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    m_error = errno;
    return false;
}

bool CReplacementFile::Commit(mode_t mode)
{
    if (m_error != 0 || (!m_unnamed && m_temporary.empty())) return false;
    const bool moded = m_keep ? ::fchmod(m_keep.Get(), mode & 07777) == 0 : ::chmod(m_temporary.c_str(), mode & 07777) == 0;
    if (!moded || !m_fd.Close() || !Publish() || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        if (m_error == 0) m_error = errno ? errno : EIO;
        return false;
    }
    m_temporary.clear();
    m_keep.Reset();
    return true;
}

} // namespace Vantor
