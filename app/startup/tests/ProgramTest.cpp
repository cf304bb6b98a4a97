// Runs the program itself: what each mode of this build does, its exit status and its message.
#include "app/startup/ExitStatus.h"
#include "app/startup/ProgramEnvironment.h"
#include "platform/xdg/XdgFolders.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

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

// The help switch opens the command-line page through the desktop opener (a fake one here); a
// failing opener names the page on standard error and fails the start.
TEST(Program, TheHelpSwitchOpensTheCommandLinePage)
{
    Testing::CTempFolder folder;
    const fs::path opener = folder.Path() / "xdg-open";
    const fs::path opened = folder.Path() / "opened";
    const auto writeOpener = [&](int status) {
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened.string() << "'\nexit " << status << "\n";
        fs::permissions(opener, fs::perms::owner_all);
    };
    const std::string path = "QUILVANT_DESKTOP_OPENER=" + opener.string();
    const fs::path page = kProgram.parent_path() / "zeb3_enu" / "help" / "ControllingZebFromAnotherApplication" /
                          "CallingZebFromCommandLine.htm";
    ASSERT_TRUE(fs::is_regular_file(page));
    writeOpener(0);
    const SResult result = RunProgram({"-help"}, {path});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    std::ifstream in(opened);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file://" + fs::weakly_canonical(page).string() + "#syntax");

    writeOpener(1);
    const SResult failed = RunProgram({"-help"}, {path});
    EXPECT_NE(failed.status, kExitSuccess);
    EXPECT_NE(failed.errors.find("CallingZebFromCommandLine.htm#syntax"), std::string::npos) << failed.errors;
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
