// Test support: runs the program itself with arguments and settings and collects its exit status
// and standard error.
#pragma once

#include "testing/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ProgramRunner {

namespace fs = std::filesystem;

const fs::path kProgram = QUILVANT_ZEB3_PROGRAM;

struct SResult {
    int status = -1;
    std::string errors;
};

// Starts the program with the arguments and the test's environment plus the settings given (an
// empty value removes the variable), standard error into the file; its process id, or -1.
inline pid_t StartProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                          const fs::path& errors)
{
    std::vector<std::string> args{kProgram.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& s : settings)
            replaced = replaced || entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        for (const char* display : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
            replaced = replaced || entry.rfind(display, 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const std::string& s : settings)
        if (s.back() != '=') env.push_back(s);

    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

// Waits for a program StartProgram started: its exit status (1000 + the signal that ended it) and
// the standard error it wrote.
inline SResult FinishProgram(pid_t pid, const fs::path& errors)
{
    SResult result;
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    result.errors = text.str();
    return result;
}

// Runs the program as StartProgram does and waits for it.
inline SResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {})
{
    Testing::CTempFolder temp;
    const fs::path errors = temp / "stderr.txt";
    return FinishProgram(StartProgram(arguments, settings, errors), errors);
}

} // namespace ProgramRunner

