// Test support: fake dpkg-query and apt-get in a folder of their own, to be put first on the
// search path. Each records its call as one line in a log: the program's name, then each argument
// in brackets ("apt-get [remove] [--yes] [quilvant2]"), so that a path with blanks shows whole.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace FakePackageTools {

struct SFakeSystem {
    std::map<std::string, std::string> states; // package -> what dpkg-query shows ("ii ", "rc ")
    std::string failingRemoval;                // "apt-get remove" of this package fails
    int installStatus = 0;                     // the status "apt-get install" ends with
};

// Writes dpkg-query and apt-get into `folder`, logging into `log`.
void WriteFakeTools(const std::filesystem::path& folder, const std::filesystem::path& log, const SFakeSystem& system);

// The log's lines; none when nothing ran.
std::vector<std::string> ReadCalls(const std::filesystem::path& log);

} // namespace FakePackageTools
