#include "platform/xdg/DesktopOpener.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Platform {

std::filesystem::path FindDesktopOpener()
{
    // Fixed folders, not $PATH: the opener must be the system's. Tests name a stand-in (an
    // absolute path) in QUILVANT_DESKTOP_OPENER.
    if (const char* standIn = std::getenv("QUILVANT_DESKTOP_OPENER"); standIn && standIn[0] == '/') return standIn;
    for (const char* candidate : {"/usr/bin/xdg-open", "/bin/xdg-open", "/usr/local/bin/xdg-open"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

pid_t SpawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    if (!program.is_absolute()) return -1;
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    std::vector<std::string> copies(arguments);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, name.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool LaunchDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    const pid_t pid = SpawnProgram(program, arguments);
    if (pid < 0) return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace Platform
