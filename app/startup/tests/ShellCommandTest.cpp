// The desktop's shell command: a named document is opened through the desktop's hook; no name
// needs nothing; the commands the program does not offer fail.
#include "app/startup/CommandLineInfo.h"
#include "app/startup/ProgramEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShellCommand, ANamedDocumentOpensThroughTheDesktop)
{
    std::vector<std::string> opened;
    bool answer = true;
    SDesktopHooks hooks;
    hooks.openDocumentFile = [&](const std::string& path) {
        opened.push_back(path);
        return answer;
    };
    CProgramEnvironment environment(std::move(hooks));
    CMyCommandLineInfo commandLine;
    const std::vector<std::string> args{"zeb3", "/data/pano.XQV"};
    ParseCommandLine(args, commandLine);
    ASSERT_EQ(commandLine.shellCommand, CCommandLineInfo::FileOpen);
    EXPECT_TRUE(environment.ProcessShellCommand(commandLine));
    answer = false;
    EXPECT_FALSE(environment.ProcessShellCommand(commandLine));
    EXPECT_EQ(opened, (std::vector<std::string>{"/data/pano.XQV", "/data/pano.XQV"}));
}

TEST(ShellCommand, NoNameNeedsNothingAndOtherCommandsFail)
{
    CProgramEnvironment environment;
    CMyCommandLineInfo commandLine;
    EXPECT_TRUE(environment.ProcessShellCommand(commandLine));
    commandLine.shellCommand = CCommandLineInfo::FileOpen;
    commandLine.fileName = "pano.xqv";
    EXPECT_FALSE(environment.ProcessShellCommand(commandLine)); // no desktop to open it
    commandLine.shellCommand = CCommandLineInfo::FilePrint;
    EXPECT_FALSE(environment.ProcessShellCommand(commandLine));
}

} // namespace
