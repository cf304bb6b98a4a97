// The run's work is spread over worker threads without changing what it makes: every example
// project gives the same result file, byte for byte, with 1 and with 8 worker threads.
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace ProgramRunner;

namespace {

// A file that cannot be opened gives an empty string rather than an error, so callers must check
// for emptiness themselves.
std::string ReadBytes(const fs::path& path)
{
    std::stringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

class WorkerCount : public testing::TestWithParam<const char*> {};

TEST_P(WorkerCount, TheExampleGivesTheSameBytesWithOneAndWithEightWorkers)
{
    const std::string name = GetParam();
    // Each example keeps its project in a folder of the same name: "path-row" gives
    // examples/path-row/path-row.xqv.
    const fs::path project = Testing::SourceFolder() / "examples" / name / (name + ".xqv");
    Testing::CTempFolder temp;
    std::string results[2];
    const char* counts[2] = {"1", "8"};
    for (int i = 0; i < 2; ++i) {
        const fs::path output = temp / (name + "-" + counts[i] + ".png");
        const SResult run = RunProgram({project.string(), output.string()},
                                       {std::string("QUILVANT_WORKER_THREADS=") + counts[i]});
        // A failed run ends the test here, before the comparison could report a misleading
        // difference.
        ASSERT_EQ(run.status, kExitSuccess) << counts[i] << " workers: " << run.errors;
        results[i] = ReadBytes(output);
    }
    // Two unreadable outputs would compare equal, so emptiness is checked first.
    EXPECT_FALSE(results[0].empty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents of both
    // pictures.
    EXPECT_TRUE(results[0] == results[1]) << "the results differ";
}

INSTANTIATE_TEST_SUITE_P(Examples, WorkerCount, testing::Values("path-row", "path-grid", "path-mosaic", "path-lens"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest does not accept dashes in parameter names, so "path-row"
                             // becomes "pathrow"; names must stay distinct without their dashes.
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '-') name += *c;
                             return name;
                         });

} // namespace
