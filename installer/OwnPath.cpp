#include "installer/OwnPath.h"

#include <system_error>

namespace Installer {

std::filesystem::path GetOwnPath()
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace Installer
