/*
 * Lists the loaded modules by having the dynamic loader call a lambda once per object, which
 * appends to the vector handed over through the untyped data pointer.
 */
#include "platform/sysinfo/LoadedModules.h"

#include <link.h>
#include <system_error>
#include <filesystem>

namespace Platform {

std::vector<SLoadedModule> ListLoadedModules()
{
    std::vector<SLoadedModule> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& list = *static_cast<std::vector<SLoadedModule>*>(data);
            const bool program = list.empty(); // the loader reports the program first, without a name
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (program && path.empty()) {
                std::error_code ec;
                // On failure the error code overload gives an empty path instead of throwing, and
                // the program is still listed.
                path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
            }
            list.push_back({std::move(path), static_cast<uintptr_t>(info->dlpi_addr)});
            // Zero continues the iteration; another value would end it here.
            return 0;
        },
        &modules);
    return modules;
}

} // namespace Platform
