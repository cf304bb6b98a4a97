// Lorrent: removes earlier releases of the product and installs the package beside this program
// (installer/Launcher.h). Run it as root: sudo ./Lorrent
#include "installer/Launcher.h"
#include "installer/OwnPath.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

int main()
{
    const char* path = std::getenv("PATH");
    const Installer::SLauncherSettings settings{
        Installer::GetOwnPath(),
        [] { return ::geteuid() == 0; },
        path ? path : "/usr/sbin:/usr/bin:/sbin:/bin",
    };
    return Installer::RunLauncher(settings, std::cerr);
}
