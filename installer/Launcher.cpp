#include "installer/Launcher.h"

#include "installer/ChildProcess.h"
#include "installer/EarlierReleases.h"

#include <ostream>
#include <system_error>

namespace Installer {

namespace fs = std::filesystem;

namespace {

constexpr char kName[] = "Lorrent: ";

std::string Describe(const SChildResult& run, const char* program)
{
    if (!run.started) return std::string("cannot start ") + program;
    return std::string(program) + " ended with status " + std::to_string(run.status);
}

// True when the package's state is "installed" (want install, status installed, no error).
bool IsInstalled(std::string_view package, const SLauncherSettings& settings, std::ostream& errors)
{
    const SChildResult run =
        RunChild({"dpkg-query", "-W", "-f", "${db:Status-Abbrev}", std::string(package)}, settings.searchPath, true);
    // A package dpkg does not know ends the query with status 1: not installed.
    if (!run.started || run.status > 1)
        errors << kName << "cannot look for " << package << ": " << Describe(run, "dpkg-query") << '\n';
    return run.started && run.status == 0 && run.output.starts_with("ii");
}

} // namespace

int RunLauncher(const SLauncherSettings& settings, std::ostream& errors)
{
    if (!settings.launcherPath.is_absolute()) {
        errors << kName << "cannot find the launcher's own file, beside which the package lies\n";
        return kLauncherNoPackage;
    }
    const fs::path package = settings.launcherPath.parent_path() / GetPackageFileName();
    std::error_code ec;
    if (!fs::is_regular_file(package, ec)) {
        errors << kName << "the package " << GetPackageFileName() << " is not beside the launcher ("
               << package.parent_path().string() << ")\n";
        return kLauncherNoPackage;
    }
    if (!settings.isRoot || !settings.isRoot()) {
        errors << kName << "installing needs root rights: run it with sudo\n";
        return kLauncherNotRoot;
    }

    for (std::string_view release : GetEarlierReleases()) {
        if (!IsInstalled(release, settings, errors)) continue;
        const SChildResult removal =
            RunChild({"apt-get", "remove", "--yes", std::string(release)}, settings.searchPath, false);
        if (!removal.started || removal.status != 0)
            errors << kName << "removing the earlier release " << release << " failed: " << Describe(removal, "apt-get")
                   << '\n';
    }

    const SChildResult install = RunChild({"apt-get", "install", package.string()}, settings.searchPath, false);
    if (install.started && install.status == 0) return kLauncherSuccess;
    errors << kName << "installing " << package.string() << " failed: " << Describe(install, "apt-get") << '\n';
    return kLauncherInstallFailed;
}

} // namespace Installer
