// Programs are found in absolute folders of the search path only, and run without a shell.
#include "installer/ChildProcess.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace Installer;
namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& file, const std::string& body)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all);
}

// Works in another folder for its lifetime.
class CCurrentFolder {
public:
    explicit CCurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~CCurrentFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

} // namespace

TEST(ChildProcess, EmptyAndRelativeFoldersOfTheSearchPathAreNeverSearched)
{
    Testing::CTempFolder temp;
    WriteScript(temp / "tool", "exit 0\n");
    WriteScript(temp / "bin" / "tool", "exit 0\n");
    CCurrentFolder here(temp.Path());
    EXPECT_EQ(FindProgram("tool", ":.:bin"), "");
    EXPECT_EQ(FindProgram("tool", "::" + (temp / "bin").string()), (temp / "bin" / "tool").string());
    EXPECT_EQ(FindProgram("./tool", (temp / "bin").string()), "") << "a name, never a path";
}

TEST(ChildProcess, ArgumentsReachTheProgramWholeAndItsStatusAndOutputComeBack)
{
    Testing::CTempFolder temp;
    WriteScript(temp / "bin" / "echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\nexit 7\n");
    const SChildResult run =
        RunChild({"echo-args", "two words", "$HOME", "a;b", "`x`"}, (temp / "bin").string(), true);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.output, "[two words][$HOME][a;b][`x`]");

    EXPECT_FALSE(RunChild({"no-such-tool"}, (temp / "bin").string(), false).started);
}
