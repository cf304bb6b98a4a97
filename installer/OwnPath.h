// The running program's own file, links resolved (/proc/self/exe); empty when it cannot be read.
#pragma once

#include <filesystem>

namespace Installer {

std::filesystem::path GetOwnPath();

} // namespace Installer
