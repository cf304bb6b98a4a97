#include "testing/CommaLocale.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

namespace Testing {

CCommaNumberLocale::CCommaNumberLocale()
{
    const auto source = m_folder / "comma.src";
    std::ofstream(source) << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n";
    const std::string output = (m_folder / "comma_TEST").string();
    const std::string sourceText = source.string();
    const char* argv[] = {"localedef", "-c", "-i", sourceText.c_str(), "-f", "ANSI_X3.4-1968", output.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
    ::setenv("LOCPATH", m_folder.Path().c_str(), 1);
    m_inForce = std::setlocale(LC_NUMERIC, "comma_TEST") != nullptr;
}

CCommaNumberLocale::~CCommaNumberLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

} // namespace Testing
