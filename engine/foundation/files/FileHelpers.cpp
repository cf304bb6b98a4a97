#include "engine/foundation/files/FileHelpers.h"

#include "engine/foundation/files/PosixFile.h"
#include "platform/sysinfo/SystemInfo.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor {

bool DeleteFileQuietly(std::string_view path)
{
    return ::unlink(std::string(path).c_str()) == 0;
}

bool CopyFile(std::string_view source, std::string_view target)
{
    // The open does not wait: a FIFO or device is refused below instead of blocking the copy.
    CUniqueFd from(::open(std::string(source).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!from || ::fstat(from.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ReplaceFile(std::string(target), [&from](int to) { return CopyContent(from.Get(), to); }, st.st_mode & 0777);
}

bool FileExists(std::string_view name)
{
    const std::string path(name);
    if (path.find_first_of("*?") == std::string::npos) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0;
    }
    std::vector<std::string> names;
    Platform::FindFiles(names, path, 0, true);
    return !names.empty();
}

bool IsDirectory(std::string_view path)
{
    struct stat st{};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace Vantor
