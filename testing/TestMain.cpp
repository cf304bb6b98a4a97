// Test main: before any test runs, HOME, the XDG base folders and every QUILVANT_* folder point
// into a private temporary root, so no test reads or writes the user's real configuration.
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path root = Testing::TestRoot();
    const struct { const char* var; const char* sub; } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"QUILVANT_CONFIG_HOME", "config"},
        {"QUILVANT_MACHINE_CONFIG", "machine-config"},
        {"QUILVANT_CACHE_HOME", "cache"},
        {"QUILVANT_DATA_HOME", "data"},
    };
    for (const auto& f : folders) {
        fs::create_directories(root / f.sub);
        ::setenv(f.var, (root / f.sub).c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // tests start threads
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(root, ec);
    return result;
}
