#include "platform/fileio/RunNames.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace Platform {

std::string MakeRunPrefix(std::string_view prefix)
{
    return std::string(prefix) + std::to_string(::getpid()) + "-";
}

bool IsNameOfOtherLiveRun(std::string_view name, std::string_view prefix)
{
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return false;
    pid_t pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return false;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid == ::getpid()) return false;
    // A process of another user answers EPERM: it is alive too.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace Platform
