// Starting the desktop's opener (xdg-open) and other programs without a shell: the program is
// named by an absolute path and every argument reaches it unchanged as one argv entry, so no text
// of an argument can run a command.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Platform {

// xdg-open from the system's program folders (or the absolute path in QUILVANT_DESKTOP_OPENER);
// empty when it is not installed.
std::filesystem::path FindDesktopOpener();

// Starts the program (absolute path) with the arguments; the caller reaps the child. -1 on failure.
pid_t SpawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Starts the program and returns at once; the child is reaped in the background.
bool LaunchDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

} // namespace Platform
