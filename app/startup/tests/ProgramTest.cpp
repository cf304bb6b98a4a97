// Runs the program itself: what each mode of this build does, its exit status and its message.
#include "app/startup/ExitStatus.h"
#include "app/startup/ProgramEnvironment.h"
#include "platform/xdg/XdgFolders.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace ProgramRunner;

namespace fs = std::filesystem;

TEST(Program, LanguageBundleAndFftLibrarySitBesideIt)
{
    const fs::path folder = kProgram.parent_path();
    EXPECT_TRUE(fs::is_regular_file(folder / "zeb3_enu" / "strings.txt"));
    EXPECT_TRUE(fs::is_regular_file(folder / "zeb3_enu" / "version.txt"));
    EXPECT_TRUE(fs::is_regular_file(folder / "libquilvant-fft2d.so"));
}

// What the program prints on its standard output, and its exit status, run without a display.
SResult RunForOutput(const std::string& arguments)
{
    SResult result;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + kProgram.string() + "' " +
                                arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.errors.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// -h and --help print the usage, naming the help folder, and succeed, with or without a desktop.
TEST(Program, HAndDoubleDashHelpPrintTheUsage)
{
    const fs::path help = kProgram.parent_path() / "zeb3_enu" / "help";
    for (const char* argument : {"-h", "--help", "-help"}) {
        const SResult result = RunForOutput(argument);
        EXPECT_EQ(result.status, kExitSuccess) << argument;
        EXPECT_EQ(result.errors.rfind("Usage:\n  zeb3 [PROJECT]", 0), 0u) << result.errors;
        EXPECT_NE(result.errors.find("-cm:COMPRESSION"), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("The help pages are in " + help.string()), std::string::npos) << result.errors;
    }
}

// In a desktop session the help switch opens the command-line page through the desktop opener (a
// fake one here); a failing opener leaves the usage on the terminal instead.
TEST(Program, TheHelpSwitchOpensTheCommandLinePageInADesktopSession)
{
    Testing::CTempFolder folder;
    const fs::path opener = folder.Path() / "xdg-open";
    const fs::path opened = folder.Path() / "opened";
    const auto writeOpener = [&](int status) {
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened.string() << "'\nexit " << status << "\n";
        fs::permissions(opener, fs::perms::owner_all);
    };
    const std::vector<std::string> settings{"QUILVANT_DESKTOP_OPENER=" + opener.string(), "QT_QPA_PLATFORM=offscreen"};
    const fs::path page = kProgram.parent_path() / "zeb3_enu" / "help" / "ControllingZebFromAnotherApplication" /
                          "CallingZebFromCommandLine.htm";
    ASSERT_TRUE(fs::is_regular_file(page));
    writeOpener(0);
    const SResult result = RunProgram({"-help"}, settings);
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    std::ifstream in(opened);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file://" + fs::weakly_canonical(page).string() + "#syntax");

    writeOpener(1);
    const SResult failed = RunProgram({"-help"}, settings);
    EXPECT_EQ(failed.status, kExitSuccess) << failed.errors;
}

TEST(Program, TheDesktopWithoutADisplaySaysSoAndFails)
{
    const SResult result = RunProgram({}, {});
    EXPECT_EQ(result.status, kExitStartupFailed) << result.errors;
    EXPECT_NE(result.errors.find("error 10960: "), std::string::npos) << result.errors;
}

// A named file that is no project opens nothing: the window closes again at once with the status
// of a refused command line.
TEST(Program, TheDesktopEndsWhenTheNamedFileIsNoProject)
{
    const SResult result = RunProgram({"notes.txt"}, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(result.status, kExitCommandLine) << result.errors;
}

// The automation service's own tests run it on a bus of their own (app/automation/tests).
TEST(Program, AutomationWithoutASessionBusFailsTheStartup)
{
    const SResult result = RunProgram({"-Embedding"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
    EXPECT_EQ(result.status, kExitStartupFailed) << result.errors;
    EXPECT_NE(result.errors.find("error 10781: "), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("Quilvant.Application"), std::string::npos) << result.errors;
}

TEST(Program, RefusesANameThatDoesNotFit)
{
    const SResult result = RunProgram({"in.xqv", "/" + std::string(600, 'n') + ".jpg"});
    EXPECT_EQ(result.status, kExitCommandLine);
    EXPECT_EQ(result.errors.rfind("error 10786: The name \"/nnn", 0), 0u) << result.errors;
}

TEST(Program, CleanUpFilesDeletesTheUsersDataFolderAndSucceeds)
{
    Testing::CTempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data / "Templates");
    std::ofstream(data / "Templates" / "page.htm") << "x";
    const SResult result = RunProgram({"-CleanUpFiles"}, {"QUILVANT_DATA_HOME=" + data.string()});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_FALSE(fs::exists(data));

    // The home folder is never the program's to delete.
    const SResult refused = RunProgram({"-CleanUpFiles"}, {"QUILVANT_DATA_HOME=" + Platform::HomeFolder().string()});
    EXPECT_EQ(refused.status, kExitCleanUpFailed);
    EXPECT_NE(refused.errors.find("error 10788: "), std::string::npos) << refused.errors;
    EXPECT_TRUE(fs::exists(Platform::HomeFolder()));
}
