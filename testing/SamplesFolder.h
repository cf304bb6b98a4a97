// Where the sample photographs are: the folder QUILVANT_SAMPLES_DIR names, else shared/samples
// beside the source tree. Header-only, so that benchmarks use it without the test library.
#pragma once

#include "testing/TempFolder.h"

#include <cstdlib>
#include <filesystem>

namespace Testing {

// The samples of a source tree at sourceFolder.
inline std::filesystem::path SamplesFolder(const std::filesystem::path& sourceFolder)
{
    const char* named = std::getenv("QUILVANT_SAMPLES_DIR");
    return named && *named ? std::filesystem::path(named) : sourceFolder.parent_path() / "shared" / "samples";
}

// The samples of the tests' source tree (SourceFolder).
inline std::filesystem::path SamplesFolder()
{
    return SamplesFolder(SourceFolder());
}

} // namespace Testing
