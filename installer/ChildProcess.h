// Starting a program without a shell: an argument vector, the program found in a search path of
// absolute folders only (an empty or relative entry of PATH is skipped, so nothing is ever run
// from the current folder), its standard input and error shared with ours, waited for with waitpid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Installer {

struct SChildResult {
    bool started = false;
    int status = -1;    // the exit status; 128 + the signal's number when a signal ended it
    std::string output; // standard output, when it was asked for
};

// The first executable file `name` in the folders of `searchPath` (':' separated), or empty.
std::string FindProgram(std::string_view name, std::string_view searchPath);

// Runs arguments[0], found in `searchPath`, with the arguments and our environment. With
// `captureOutput` its standard output is collected and its standard error discarded (a query whose
// answer is read, not shown), else it shares both of ours.
SChildResult RunChild(const std::vector<std::string>& arguments, std::string_view searchPath, bool captureOutput);

} // namespace Installer
