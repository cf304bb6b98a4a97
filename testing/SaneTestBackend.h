// The scanner tests' devices: SANE's test backend alone, configured in a private folder that
// SANE_CONFIG_DIR names (the user's SANE configuration is never read). The library reads the
// configuration when it starts, so writing it shuts the library down first (every device must be
// closed by then). It reads SANE_CONFIG_DIR only once a process, so the folder is always the same
// one: sane/ in the test run's private root.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scanner/Scanner.h"
#include "platform/sysinfo/Sanitizers.h"
#include "testing/TempFolder.h"

namespace Testing {

// Two devices, grey 8-bit pages, short delays. The backend reads its fixed-point settings
// (resolution, geometry) wrongly from this file: tests set those as options. extraLines go after
// the defaults.
inline constexpr const char* kSaneTestDefaults = "number_of_devices 2\n"
                                                 "mode Gray\n"
                                                 "depth 8\n"
                                                 "read-delay-duration 1000\n";

// Under AddressSanitizer the tests that drive the backend are skipped: at every page end and on
// cancel the backend stops its reader thread with pthread_cancel, which can end the thread inside
// the allocator with its lock held; the leak check at exit then waits for that lock forever.
inline bool SaneBackendSkippedHere()
{
#if defined(QUILVANT_ASAN)
    return true;
#else
    return false;
#endif
}

// Shuts the library down, writes dll.conf (naming test, or nothing when withTest is false) and
// test.conf into the folder and points SANE_CONFIG_DIR at it.
inline void WriteSaneTestConfig(bool withTest = true, const std::string& extraLines = "")
{
    Platform::ShutdownScanners();
    const std::filesystem::path folder = TestRoot() / "sane";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "dll.conf") << (withTest ? "test\n" : "");
    std::ofstream(folder / "test.conf") << kSaneTestDefaults << extraLines;
    ::setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
}

} // namespace Testing
