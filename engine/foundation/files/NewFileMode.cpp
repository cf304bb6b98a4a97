#include "engine/foundation/files/NewFileMode.h"

#include <cstdio>

#include <sys/stat.h>

namespace Vantor {

mode_t GetNewFileMode(const std::string& target)
{
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 07777;
    // The umask is read, not set and put back: umask() would change it for every thread meanwhile.
    unsigned mask = 022;
    if (FILE* file = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(file);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace Vantor
