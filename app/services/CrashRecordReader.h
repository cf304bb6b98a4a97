// Reading a crash record (platform/crash/CrashHandler.h) back: its head lines and its modules,
// and the version information of those modules for the bug report of the reporter process.
#pragma once

#include "platform/sysinfo/LoadedModules.h"

#include <filesystem>
#include <string>
#include <vector>

struct SCrashRecord {
    std::string activity;
    std::string exceptionCode = "UNKNOWN";
    uintptr_t ip = 0;
    bool userInterface = false;
    // The mapped files of the "modules:" section in order of appearance, each at the start of its
    // first mapping less its file offset.
    std::vector<Platform::SLoadedModule> modules;
};

// False when the file cannot be read or is no crash record (no "activity:" line).
bool ReadCrashRecord(const std::filesystem::path& path, SCrashRecord& record);

