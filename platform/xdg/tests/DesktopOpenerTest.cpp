#include "platform/xdg/DesktopOpener.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace Platform;

TEST(DesktopOpener, ArgumentsReachTheProgramVerbatimWithoutAShell)
{
    Testing::CTempFolder temp;
    const auto script = temp / "opener";
    const auto out = temp / "args";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
    ::chmod(script.c_str(), 0700);

    const std::string tricky = "https://example.com/?q=$(touch " + (temp / "pwned").string() + ");x=`id`|y&z";
    const pid_t pid = SpawnProgram(script, {tricky, "--option", "two words"});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::stringstream got;
    got << std::ifstream(out).rdbuf();
    EXPECT_EQ(got.str(), tricky + "\n--option\ntwo words\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "pwned"));
}

TEST(DesktopOpener, RelativeOrMissingProgramIsNotStarted)
{
    EXPECT_EQ(SpawnProgram("xdg-open", {"x"}), -1);
    EXPECT_FALSE(LaunchDetached("/no/such/program", {"x"}));
}
