// The scanner tests' devices: SANE's test backend alone, configured in a private folder that
// SANE_CONFIG_DIR names (the user's SANE configuration is never read). The library reads the
// configuration when it starts: shut it down (Platform::ShutdownScanners) before switching. It
// reads SANE_CONFIG_DIR only once a process, so the folder is always the same one: sane/ in the
// test run's private root.
#pragma once

#include <sane/sane.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TempFolder.h"

namespace Testing {

// Two devices, grey 8-bit pages, short delays. The backend reads its fixed-point settings
// (resolution, geometry) wrongly from this file: tests set those as options. extraLines go after
// the defaults.
inline constexpr const char* kSaneTestDefaults = "number_of_devices 2\n"
                                                 "mode Gray\n"
                                                 "depth 8\n"
                                                 "read-delay-duration 1000\n";

// Keeps the test backend mapped once the library unloads its backends (when it leaves), so that a
// leak checker can still name the backend's own leaks (tools/lsan-sane.supp). The backends lie in
// sane/ beside the library.
inline void KeepSaneTestBackendMapped()
{
    static const bool kept = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname) return false;
        const std::filesystem::path backend =
            std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
        return dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

// Writes dll.conf (naming test, or nothing when withTest is false) and test.conf into the folder
// and points SANE_CONFIG_DIR at it.
inline void WriteSaneTestConfig(bool withTest = true, const std::string& extraLines = "")
{
    KeepSaneTestBackendMapped();
    const std::filesystem::path folder = TestRoot() / "sane";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "dll.conf") << (withTest ? "test\n" : "");
    std::ofstream(folder / "test.conf") << kSaneTestDefaults << extraLines;
    ::setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
}

} // namespace Testing
