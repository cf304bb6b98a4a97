// The modules of this process: the program first, then every shared object in load order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct SLoadedModule {
    std::string path;      // the program's full path; a shared object's name as the loader has it
    uintptr_t address = 0; // where it is loaded (the load bias)
};

std::vector<SLoadedModule> ListLoadedModules();

} // namespace Platform
