// The permissions for a file that is written under a temporary name and renamed over its target
// (ReplaceFile in PosixFile.h, which does not apply the umask).
#pragma once

#include <string>

#include <sys/types.h>

namespace Vantor {

// Those of the regular file at the target (links followed), else 0666 less the process's umask.
mode_t GetNewFileMode(const std::string& target);

} // namespace Vantor
