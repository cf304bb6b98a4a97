// The program itself finds the package beside its own file: started through a link from another
// folder, with another package in its current folder, it installs the one beside the real file.
// Only the fake dpkg-query and apt-get are on its search path.
#include "installer/EarlierReleases.h"
#include "installer/Launcher.h"

#include "FakePackageTools.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace FakePackageTools;
using namespace Installer;
namespace fs = std::filesystem;

namespace {

struct SRun {
    int status = -1;
    std::string errors;
};

SRun RunLorrent(const fs::path& program, const fs::path& folder, const fs::path& fakes, const fs::path& errors)
{
    const std::string path = "PATH=" + fakes.string();
    char* envp[] = {const_cast<char*>(path.c_str()), nullptr};
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    SRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    run.errors = text.str();
    return run;
}

} // namespace

TEST(LauncherProgram, InstallsThePackageBesideItsRealFileNeverTheCurrentFolders)
{
    Testing::CTempFolder temp;
    const fs::path release = temp / "quilvant 3";
    fs::create_directories(release);
    fs::copy_file(QUILVANT_LORRENT_PROGRAM, release / "Lorrent");
    std::ofstream(release / GetPackageFileName()) << "the package";
    fs::create_directories(temp / "links");
    fs::create_symlink(release / "Lorrent", temp / "links" / "Lorrent");
    fs::create_directories(temp / "current");
    std::ofstream(temp / "current" / GetPackageFileName()) << "another package";
    WriteFakeTools(temp / "fakes", temp / "calls.log", {});

    // Without the package beside its real file it finds none, whatever the current folder holds.
    fs::rename(release / GetPackageFileName(), temp / "elsewhere.deb");
    const SRun missing = RunLorrent(temp / "links" / "Lorrent", temp / "current", temp / "fakes", temp / "errors.txt");
    EXPECT_EQ(missing.status, kLauncherNoPackage) << missing.errors;
    EXPECT_NE(missing.errors.find("(" + release.string() + ")"), std::string::npos) << missing.errors;
    EXPECT_TRUE(ReadCalls(temp / "calls.log").empty());
    fs::rename(temp / "elsewhere.deb", release / GetPackageFileName());

    const SRun run = RunLorrent(temp / "links" / "Lorrent", temp / "current", temp / "fakes", temp / "errors.txt");
    const std::vector<std::string> calls = ReadCalls(temp / "calls.log");
    if (::geteuid() != 0) {
        // The root check comes after the package was found.
        EXPECT_EQ(run.status, kLauncherNotRoot) << run.errors;
        EXPECT_NE(run.errors.find("root"), std::string::npos) << run.errors;
        EXPECT_TRUE(calls.empty());
        return;
    }
    EXPECT_EQ(run.status, kLauncherSuccess) << run.errors;
    EXPECT_EQ(run.errors, "");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "apt-get [install] [" + (release / GetPackageFileName()).string() + "]");
}
