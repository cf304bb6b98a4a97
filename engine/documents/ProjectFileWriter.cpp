// Saving a project file: the form chosen by the name, and the file replaced as a whole.
#include "engine/documents/FileScrambler.h"
#include "engine/documents/ProjectFile.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/PosixFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

namespace Vantor {

namespace {

constexpr std::string_view kPlainExtension = ".xqv";

// The file a save replaces: the one a link at the path names, else the path itself.
std::string ResolveTarget(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

bool IsPlainProjectFileName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot);
    if (extension.size() != kPlainExtension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kPlainExtension[i]) return false;
    }
    return true;
}

void SaveProjectFile(const std::string& path, const CProject& project, CError& error)
{
    WriteProjectFile(path, IsPlainProjectFileName(path), project, error);
}

bool WriteProjectFile(const std::string& path, bool plain, const CProject& project, CError& error)
{
    // The whole document is made first, so nothing reaches the disk unless it is complete.
    std::ostringstream text;
    if (!WriteProjectXml(text, project, path, error)) return false;
    const std::string bytes = plain ? std::move(text).str() : MakeScrambledFile(text.view());

    const std::string target = ResolveTarget(path);
    errno = 0;
    if (!ReplaceFileContent(target, bytes, GetNewFileMode(target))) {
        const int code = errno;
        error.AddErrorFormatted(kMessageProjectNotWritten, path);
        if (code != 0) AddSystemError(error, code);
        return false;
    }
    return true;
}

} // namespace Vantor
