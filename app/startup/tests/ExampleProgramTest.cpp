// Runs the program on the example projects of examples/ and checks what it made against the
// geometry the example photographs were taken with.
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>

using namespace ProgramRunner;

namespace {

struct SPngSize {
    uint32_t width = 0, height = 0;
};

SPngSize ReadPngSize(const fs::path& path)
{
    std::array<unsigned char, 24> head{};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head.data()), head.size());
    auto big = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    return {big(16), big(20)};
}

} // namespace

TEST(ExampleProjects, OneRowPanoramaIsPositionedFromThePhotographsAlone)
{
    Testing::CTempFolder temp;
    const fs::path project = Testing::SourceFolder() / "examples/path-row/path-row.xqv";
    const fs::path output = temp / "path-row.png";
    const SResult result = RunProgram({project.string(), output.string()});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(result.errors, "");

    // Four views of 512 pixels for 40 degrees, 28 degrees apart: 124 degrees at 12.8 pixels a
    // degree are 1587 pixels, less what the crop takes off the turned edges. Views misplaced by
    // the search would widen the result or leave a much lower covered band.
    const SPngSize size = ReadPngSize(output);
    EXPECT_GT(size.width, 1500u);
    EXPECT_LT(size.width, 1640u);
    EXPECT_GT(size.height, 330u);
    EXPECT_LE(size.height, 384u);
}
