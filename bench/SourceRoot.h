// The checkout a benchmark was built from: the program is build/bench/ in it.
#pragma once

#include <filesystem>

namespace Bench {

inline std::filesystem::path SourceRoot()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path();
}

} // namespace Bench
