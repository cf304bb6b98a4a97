// Small file tests and operations; none reports more than a bool.
#pragma once

#include <string_view>

namespace Vantor {

// Deletes a file (not a folder); true when it was deleted.
bool DeleteFileQuietly(std::string_view path);
// Copies a regular file over the target; the target is replaced as a whole (temporary file and
// rename), so a failed copy leaves it unchanged, and a link at the target is replaced, not written
// through.
bool CopyFile(std::string_view source, std::string_view target);
// True when a file or folder of that name exists (a link counts, also a broken one); the last
// component may hold the wildcards '*' and '?'.
bool FileExists(std::string_view name);
// True when the path exists and is a folder (links followed).
bool IsDirectory(std::string_view path);

} // namespace Vantor
