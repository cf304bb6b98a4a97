/*
 * Loads a settings file into a CRegistryData and rewrites it through a locked read, change and
 * replace cycle. Update takes the lock, reads the current file, hands the data to the caller's
 * function and writes the result to a temporary file that is renamed into place. Read takes no
 * lock, because the rename swaps the file in one step.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/xdg/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace fs = std::filesystem;

namespace {

// Larger files are not settings written by the program.
constexpr off_t kMaxFileSize = 64 << 20;

class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd = -1) : m_fd(fd) {}
    ~CFileDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Gives up ownership, so the destructor does not close the same number again after it may have
    // been reused.
    int Release() { int fd = m_fd; m_fd = -1; return fd; }

private:
    int m_fd;
};

// Reads the whole file; a missing file gives "" and true.
bool ReadWholeFile(const fs::path& file, std::string& text)
{
    text.clear();
    CFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    // Other errors, such as a denied permission, must not look like an empty scope, or Update
    // would replace a file it could not read.
    if (fd.Get() < 0) return errno == ENOENT;
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
        // The file may grow after fstat, so the limit is checked again on the bytes actually read.
        if (text.size() > static_cast<size_t>(kMaxFileSize)) return false;
    }
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than asked, so the loop continues from the part already
        // done.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file in the target's folder, then rename: the target holds the old or the new text.
bool ReplaceFile(const fs::path& file, const std::string& text)
{
    // The same folder means the same file system, which rename needs. mkostemp fills in the X
    // characters in place, so temp then holds the real name.
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    CFileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC)); // mode 0600
    if (fd.Get() < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name with
    // incomplete content. Closing through Release lets a close error count as a failed write.
    const bool written = WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0 && ::close(fd.Release()) == 0;
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. Its result is ignored because the new
    // file is already in place.
    CFileDescriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
    return true;
}

// An unset, empty or relative value gives an empty path, which the caller replaces with its
// default.
fs::path AbsoluteFromEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    fs::path p(v);
    return p.is_absolute() ? p : fs::path();
}

} // namespace

CRegistryStore::CRegistryStore(fs::path folder, bool writable) : m_folder(std::move(folder)), m_writable(writable) {}

bool CRegistryStore::Read(CRegistryData& data) const
{
    std::string text;
    if (!ReadWholeFile(File(), text)) return false;
    return data.Parse(text);
}

bool CRegistryStore::Update(const std::function<bool(CRegistryData&)>& change)
{
    if (!m_writable || !EnsurePrivateFolder(m_folder)) return false;
    // The lock needs a file of its own: the rename gives settings.conf a new inode, so a lock on
    // the old one would not stop a writer that opens the new one.
    const fs::path lockFile = m_folder / "settings.conf.lock";
    CFileDescriptor lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.Get() < 0) return false;
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    // The lock is released when the descriptor closes.
    CRegistryData data;
    // Reading must happen under the lock; data read earlier could miss another writer's change and
    // overwrite it.
    if (!Read(data) || !change(data)) return false;
    return ReplaceFile(File(), data.Serialize());
}

fs::path UserRegistryFolder() { return UserConfigFolder(); }

fs::path MachineRegistryFolder()
{
    fs::path p = AbsoluteFromEnv("QUILVANT_MACHINE_CONFIG");
    return p.empty() ? fs::path("/etc/xdg/Kelvane/Quilvant") : p;
}

} // namespace Platform
