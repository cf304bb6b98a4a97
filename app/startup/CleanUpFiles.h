// The clean-up of the registration mode ("-CleanUpFiles"): the user's data folder of the product
// with all its content, then the maker's folder when it is left empty. Only folders the program
// owns are deleted (DeleteFolderTree's checks: an absolute path inside the program's own per-user
// folders, never "/", the home folder or its parents, never through a symbolic link). The
// installed package is the system's package manager's to remove and is not touched.
#pragma once

#include "engine/foundation/Error.h"

#include <string>

inline constexpr int32_t kMessageCleanUpFailed = 10788;

// True when nothing was left behind (a data folder that does not exist counts as cleaned);
// otherwise false with the message naming the folder.
bool CleanUpUserFiles(const std::string& dataFolder, const std::string& makerFolder, Vantor::CError& report);
