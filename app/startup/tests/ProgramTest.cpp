// Runs the program itself: what each mode of this build does, its exit status and its message.
#include "app/startup/ExitStatus.h"
#include "app/startup/ProgramEnvironment.h"
#include "platform/xdg/XdgFolders.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = QUILVANT_ZEB3_PROGRAM;

struct SResult {
    int status = -1;
    std::string errors;
};

// Runs the program with the arguments and the test's environment plus the settings given (an
// empty value removes the variable); standard error is collected.
SResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {})
{
    Testing::CTempFolder temp;
    const fs::path errors = temp / "stderr.txt";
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
    SResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    result.errors = text.str();
    return result;
}

} // namespace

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
        {{"/photos/pano.xqv", "/photos/pano.jpg"}, {}, kMessageBatchNotAvailable},
        {{"-v", "in.xqv", "out.tif", "-f:tif"}, {}, kMessageBatchNotAvailable},
        {{"-MakeQTVR", "a", "b"}, {}, kMessageMovieNotAvailable},
        {{"-Embedding"}, {}, kMessageAutomationNotAvailable},
        {{"-RegServer"}, {}, kMessageRegistrationNotAvailable},
        {{"-help"}, {}, kMessageHelpNotAvailable},
        {{}, {}, kMessageDesktopNotAvailable},
        {{"pano.xqv"}, {"QT_QPA_PLATFORM=offscreen"}, kMessageDesktopNotAvailable},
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
