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

TEST(Program, ModesOfLaterBuildsSayTheyAreNotAvailable)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> settings;
        int32_t message;
    } cases[] = {
        {{"-help"}, {}, kMessageHelpNotAvailable},
    };
    for (const auto& c : cases) {
        const SResult result = RunProgram(c.args, c.settings);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(result.status, kExitNotAvailable) << shown << ": " << result.errors;
        EXPECT_NE(result.errors.find("error " + std::to_string(c.message) + ": "), std::string::npos)
            << shown << ": " << result.errors;
        EXPECT_NE(result.errors.find("not available in this build"), std::string::npos) << result.errors;
    }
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
