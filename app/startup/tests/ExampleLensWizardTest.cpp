// Runs the program on the lens calibration example of examples/ and checks what it made against
// the geometry the example photographs were taken with.
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/PngSize.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

using namespace ProgramRunner;

TEST(ExampleProjects, LensCalibrationPairIsStitchedThroughTheFittedLens)
{
    Testing::CTempFolder temp;
    const fs::path project = Testing::SourceFolder() / "examples/path-lens/path-lens.xqv";
    const fs::path output = temp / "path-lens.png";
    const SResult result = RunProgram({project.string(), output.string()});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(result.errors, "");

    // Two views of 800 pixels showing 50.7 degrees across (50 degrees bent by the barrel
    // distortion), 24 degrees apart: 74.7 degrees at 15.8 pixels a degree are about 1180 pixels.
    // The project keeps no crop setting, so the curved top and bottom edges stay: a little over
    // the views' 600 rows. A lens fitted wrongly would place the second view elsewhere and widen
    // or narrow the result.
    const SPngSize size = ReadPngSize(output);
    EXPECT_GT(size.width, 1100u);
    EXPECT_LT(size.width, 1220u);
    EXPECT_GT(size.height, 540u);
    EXPECT_LE(size.height, 620u);
}
