// For the screenshot programs: Qt wants its runtime folder private to the user, so a new one the
// caller names in XDG_RUNTIME_DIR is made here with mode 0700. Header only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Testing {

inline void MakePrivateRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code error;
        if (std::filesystem::create_directories(runtime, error))
            std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    }
}

} // namespace Testing
