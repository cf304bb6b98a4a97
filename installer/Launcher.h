// The launcher's run: for each earlier release that dpkg-query shows installed ("ii"),
// "apt-get remove --yes NAME", in the table's order; then "apt-get install" of the package that
// lies in the launcher's own folder, by its absolute path and without --yes, so that apt asks the
// user. Each program is waited for.
//
// The exit status tells what happened: a line on the error stream and a non-zero status when the
// package is missing (nothing is run), the user is not root (nothing is run) or the install
// failed. A failed removal is reported and the install is still tried.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace Installer {

enum ELauncherStatus : int {
    kLauncherSuccess = 0,
    kLauncherInstallFailed = 1,
    kLauncherNotRoot = 2,
    kLauncherNoPackage = 3,
};

struct SLauncherSettings {
    std::filesystem::path launcherPath; // the launcher's own file, links resolved
    std::function<bool()> isRoot;
    std::string searchPath; // where dpkg-query and apt-get are looked for (PATH)
};

int RunLauncher(const SLauncherSettings& settings, std::ostream& errors);

} // namespace Installer
