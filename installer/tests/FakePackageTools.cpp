#include "FakePackageTools.h"

#include <fstream>

namespace FakePackageTools {

namespace fs = std::filesystem;

namespace {

// A single-quoted shell word (the test's own paths and names).
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void WriteScript(const fs::path& file, const std::string& name, const fs::path& log, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n"
                        << "{ printf '%s' " << name << "; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> "
                        << Quoted(log.string()) << "\n"
                        << body;
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

} // namespace

void WriteFakeTools(const fs::path& folder, const fs::path& log, const SFakeSystem& system)
{
    fs::create_directories(folder);
    // dpkg-query -W -f FORMAT NAME: the state, or status 1 for a package it does not know.
    std::string query = "for a in \"$@\"; do name=\"$a\"; done\ncase \"$name\" in\n";
    for (const auto& [package, state] : system.states)
        query += "  " + Quoted(package) + ") printf '%s' " + Quoted(state) + "; exit 0 ;;\n";
    query += "esac\necho \"dpkg-query: no packages found matching $name\" >&2\nexit 1\n";
    WriteScript(folder / "dpkg-query", "dpkg-query", log, query);

    std::string apt = "case \"$1\" in\n";
    if (!system.failingRemoval.empty())
        apt += "  remove) [ \"$3\" = " + Quoted(system.failingRemoval) + " ] && exit 100 ;;\n";
    apt += "  install) exit " + std::to_string(system.installStatus) + " ;;\nesac\nexit 0\n";
    WriteScript(folder / "apt-get", "apt-get", log, apt);
}

std::vector<std::string> ReadCalls(const fs::path& log)
{
    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

} // namespace FakePackageTools
