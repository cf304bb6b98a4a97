// Automatic positioning of the path-mosaic sample: the four tiles with no flags to go by are found
// by correlation, turned and moved; each placement is checked against the truth maps (relative to
// the first tile, whose frame the result plane is), the rendered result against the photograph,
// and the vertex flags laid afterwards against the overlaps.
#include "engine/foundation/Error.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/MosaicTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace Vantor {
namespace {

// Photograph pixels a tile corner may lie off its truth after the automatic search (reached:
// 0.2 to 0.8).
constexpr double kPlacementTolerance = 1.5;
// Mean absolute difference (0..255) allowed between the result and the photograph (reached: 1.6;
// the tiles' own gains and noise stay in it).
constexpr double kPhotoBound = 3.0;
// The turn searched either way, in degrees. The tiles are turned up to 3 degrees against each
// other; the search's first stage tries turns of half this range, and with the default 6 it
// settles 3 degrees off on the sample's last tile.
constexpr double kRotationSearch = 4.0;

class MosaicAutoStitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sample.Load(temp.Path())) QUILVANT_SAMPLES_MISSING("no sample photographs");
    }

    ProjectTesting::CTestTileMemory memory;
    Testing::CTempFolder temp;
    MosaicTesting::CMosaicSample sample;
};

TEST_F(MosaicAutoStitchTest, TilesAreFoundOnTheirTruthAndTheResultShowsThePhotograph)
{
    CSmartPtr<CProjectMosaicStitching> project = sample.MakeProject(0);
    project->GetAutoStitchingOptions()->SetRotation(kRotationSearch);
    CError report;
    auto context = project->CreateExecutionContext(report, nullptr, false);
    context->Initialize();
    ASSERT_TRUE(context->GetAutoStitchComposite().GetBitmap());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(project->FindImagePositions(*context)) << report.GetErrorText();
    std::cout << "search and rendering: "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
    EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();

    for (size_t k = 1; k < sample.tiles.size(); ++k) {
        const double error = sample.PlacementError(*context, k);
        std::cout << sample.tiles[k].file << ": corners within " << error << " px of the truth\n";
        EXPECT_LT(error, kPlacementTolerance) << sample.tiles[k].file;
    }
    int64_t blocks = 0;
    const double difference = sample.CompareWithPhoto(*context, &blocks);
    std::cout << "mean difference from the photograph: " << difference << " over " << blocks << " blocks\n";
    EXPECT_GT(blocks, 50000);
    EXPECT_LT(difference, kPhotoBound);

    // Each vertex flag now shows one point in every image that carries it, inside all of them.
    for (const auto& [key, flag] : project->GetFlags().GetFlags()) {
        SCOPED_TRACE(key.GetText());
        std::vector<CDoublePoint> points;
        for (const auto& location : flag->GetLocations()) {
            Execution::CImageInfo* info = context->FindImageInfoBySerial(location->GetImageSerial());
            ASSERT_TRUE(info);
            CDoublePoint output;
            ASSERT_TRUE(info->MapFlagLocation(*location, output));
            points.push_back(output);
            const CDoublePoint at = location->GetPosition();
            EXPECT_TRUE(at.x > 0 && at.x < sample.width && at.y > 0 && at.y < sample.height);
        }
        ASSERT_GE(points.size(), 2u);
        for (const CDoublePoint& p : points) EXPECT_LT(std::hypot(p.x - points[0].x, p.y - points[0].y), 1e-6);
    }
}

TEST_F(MosaicAutoStitchTest, APreviewLeavesTheFlagsWhereTheyWere)
{
    CSmartPtr<CProjectMosaicStitching> project = sample.MakeProject(0);
    project->GetAutoStitchingOptions()->SetRotation(kRotationSearch);
    std::map<std::string, CDoublePoint> before;
    for (const auto& [key, flag] : project->GetFlags().GetFlags())
        for (const auto& location : flag->GetLocations())
            before[std::string(key.GetText()) + std::to_string(location->GetImageSerial().GetValue())] = location->GetPosition();
    CError report;
    auto context = project->CreateExecutionContext(report, nullptr, true);
    context->Initialize();
    ASSERT_TRUE(project->FindImagePositions(*context)) << report.GetErrorText();
    // The tiles were placed nonetheless.
    EXPECT_LT(sample.PlacementError(*context, 3), 10.0);
    for (const auto& [key, flag] : project->GetFlags().GetFlags())
        for (const auto& location : flag->GetLocations()) {
            const CDoublePoint was = before.at(std::string(key.GetText()) + std::to_string(location->GetImageSerial().GetValue()));
            EXPECT_EQ(location->GetPosition().x, was.x);
            EXPECT_EQ(location->GetPosition().y, was.y);
        }
}

} // namespace
} // namespace Vantor
