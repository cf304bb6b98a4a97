// The launcher's run against fake dpkg-query and apt-get (FakePackageTools.h): which programs it
// starts, with which arguments and in which order, what it reports and the status it ends with.
#include "installer/EarlierReleases.h"
#include "installer/Launcher.h"

#include "FakePackageTools.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace FakePackageTools;
using namespace Installer;
namespace fs = std::filesystem;

namespace {

std::string Query(const std::string& package)
{
    return "dpkg-query [-W] [-f] [${db:Status-Abbrev}] [" + package + "]";
}

std::string Removal(const std::string& package)
{
    return "apt-get [remove] [--yes] [" + package + "]";
}

std::string Install(const fs::path& package)
{
    return "apt-get [install] [" + package.string() + "]";
}

SFakeSystem Fake(std::map<std::string, std::string> states = {}, std::string failingRemoval = "", int installStatus = 0)
{
    SFakeSystem system;
    system.states = std::move(states);
    system.failingRemoval = std::move(failingRemoval);
    system.installStatus = installStatus;
    return system;
}

struct SCase {
    const char* name;
    SFakeSystem system;
    const char* folder; // the launcher's folder
    bool package;       // the package lies beside the launcher
    bool root;
    int status;
    const char* message; // a part of what is reported; nothing when empty
    // The calls, with "@" standing for the install of the package beside the launcher.
    std::vector<std::string> calls;
};

} // namespace

TEST(Launcher, RemovesInstalledEarlierReleasesThenInstallsThePackageBesideIt)
{
    const SCase cases[] = {
        {"nothing installed: only the install, which apt asks about",
         Fake(),
         "release", true, true, kLauncherSuccess, "",
         {Query("quilvant-trial"), Query("quilvant2"), Query("quilvant2-trial"), "@"}},
        {"two earlier releases: removed in the table's order before the install",
         Fake({{"quilvant2-trial", "ii "}, {"quilvant-trial", "ii "}}),
         "release", true, true, kLauncherSuccess, "",
         {Query("quilvant-trial"), Removal("quilvant-trial"), Query("quilvant2"), Query("quilvant2-trial"),
          Removal("quilvant2-trial"), "@"}},
        {"a release removed with its configuration kept is left alone",
         Fake({{"quilvant2", "rc "}}),
         "release", true, true, kLauncherSuccess, "",
         {Query("quilvant-trial"), Query("quilvant2"), Query("quilvant2-trial"), "@"}},
        {"a failing removal is reported and the install still runs",
         Fake({{"quilvant2", "ii "}}, "quilvant2"),
         "release", true, true, kLauncherSuccess, "removing the earlier release quilvant2 failed",
         {Query("quilvant-trial"), Query("quilvant2"), Removal("quilvant2"), Query("quilvant2-trial"), "@"}},
        {"a failing install ends the launcher with its own status",
         Fake({}, "", 100),
         "release", true, true, kLauncherInstallFailed, "failed: apt-get ended with status 100",
         {Query("quilvant-trial"), Query("quilvant2"), Query("quilvant2-trial"), "@"}},
        {"no package beside the launcher: nothing runs",
         Fake({{"quilvant2", "ii "}}),
         "release", false, true, kLauncherNoPackage, "is not beside the launcher",
         {}},
        {"not root: nothing runs",
         Fake({{"quilvant2", "ii "}}),
         "release", true, false, kLauncherNotRoot, "root",
         {}},
        {"a launcher folder with blanks: the path reaches apt-get whole",
         Fake(),
         "my downloads/quilvant 3", true, true, kLauncherSuccess, "",
         {Query("quilvant-trial"), Query("quilvant2"), Query("quilvant2-trial"), "@"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::CTempFolder temp;
        const fs::path log = temp / "calls.log";
        WriteFakeTools(temp / "fakes", log, c.system);
        const fs::path folder = temp / c.folder;
        fs::create_directories(folder);
        const fs::path package = folder / GetPackageFileName();
        if (c.package) std::ofstream(package) << "a package";

        const SLauncherSettings settings{folder / "Lorrent", [&] { return c.root; }, (temp / "fakes").string()};
        std::ostringstream errors;
        EXPECT_EQ(RunLauncher(settings, errors), c.status);

        std::vector<std::string> expected = c.calls;
        for (std::string& call : expected)
            if (call == "@") call = Install(package);
        EXPECT_EQ(ReadCalls(log), expected);
        if (*c.message) EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
        else EXPECT_EQ(errors.str(), "");
    }
}

TEST(Launcher, MissingPackageToolsAreReportedAndTheInstallFails)
{
    Testing::CTempFolder temp;
    fs::create_directories(temp / "empty");
    std::ofstream(temp / GetPackageFileName()) << "a package";
    const SLauncherSettings settings{temp / "Lorrent", [] { return true; }, (temp / "empty").string()};
    std::ostringstream errors;
    EXPECT_EQ(RunLauncher(settings, errors), kLauncherInstallFailed);
    EXPECT_NE(errors.str().find("cannot start dpkg-query"), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find("cannot start apt-get"), std::string::npos) << errors.str();
}
