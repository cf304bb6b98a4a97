// Placing a mosaic's images from their vertex flags: small grids with flags at known places, and
// the path-mosaic sample with flags laid from its truth maps, placed and rendered.
#include "engine/foundation/Error.h"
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

#include <cmath>
#include <vector>

namespace Vantor {
namespace {

using MosaicTesting::Cell;

constexpr int32_t kWidth = 800, kHeight = 600;

// A mosaic that records rendering instead of doing it.
class CPlacementProject : public CProjectMosaicStitching {
public:
    bool RenderResult(Execution::CContext&, int32_t mode) override
    {
        renderModes.push_back(mode);
        return true;
    }
    std::vector<int32_t> renderModes;
};

CSmartPtr<CPlacementProject> MakeGrid(uint32_t rows, uint32_t columns, uint32_t flagsToUse)
{
    return MosaicTesting::MakeGrid<CPlacementProject>(rows, columns, flagsToUse, kWidth, kHeight);
}

CFlagLocation& LocationIn(CProject& project, uint32_t row, uint32_t column, int32_t image)
{
    CFlag* flag = project.GetFlags().FindFlag(CFlagID(Cell(row, column), 0));
    EXPECT_TRUE(flag);
    CFlagLocation* location = flag->FindLocation(project.GetImage(image)->GetSerialNumber());
    EXPECT_TRUE(location);
    return *location;
}

void ExpectCorners(const CQuadrilateral& q, const CQuadrilateral& expected, double tolerance)
{
    EXPECT_NEAR(q.topLeft.x, expected.topLeft.x, tolerance);
    EXPECT_NEAR(q.topLeft.y, expected.topLeft.y, tolerance);
    EXPECT_NEAR(q.topRight.x, expected.topRight.x, tolerance);
    EXPECT_NEAR(q.topRight.y, expected.topRight.y, tolerance);
    EXPECT_NEAR(q.bottomLeft.x, expected.bottomLeft.x, tolerance);
    EXPECT_NEAR(q.bottomLeft.y, expected.bottomLeft.y, tolerance);
    EXPECT_NEAR(q.bottomRight.x, expected.bottomRight.x, tolerance);
    EXPECT_NEAR(q.bottomRight.y, expected.bottomRight.y, tolerance);
}

class MosaicPlacementTest : public ::testing::Test {
protected:
    CSmartPtr<Execution::CContext> Start(CProjectMosaicStitching& project)
    {
        auto context = project.CreateExecutionContext(errors, nullptr, false);
        context->Initialize();
        return context;
    }

    ProjectTesting::CTestTileMemory memory;
    CError errors;
};

TEST_F(MosaicPlacementTest, OneFlagPerJunctionMovesEachImageByTheTranslationBetweenItsFlagPoints)
{
    auto project = MakeGrid(1, 3, 1);
    // The junction between images 0 and 1: the point (700, 525) of image 0 is (90, 535) of image 1.
    LocationIn(*project, 0, 1, 1).SetPosition({90, 535}, 0);
    LocationIn(*project, 0, 2, 2).SetPosition({60, 525}, 0);
    auto context = Start(*project);
    ASSERT_TRUE(project->PlaceAllImages(*context));
    EXPECT_EQ(project->renderModes, std::vector<int32_t>{0});
    ExpectCorners(project->GetImage(0)->GetPosition().GetCorners(), CQuadrilateral::FromRect(0, 0, 800, 600), 1e-9);
    ExpectCorners(project->GetImage(1)->GetPosition().GetCorners(), CQuadrilateral::FromRect(610, -10, 1410, 590), 1e-6);
    // Image 2's flag at (700, 525) of image 1 lies at (1310, 515); its own point (60, 525).
    ExpectCorners(project->GetImage(2)->GetPosition().GetCorners(), CQuadrilateral::FromRect(1250, -10, 2050, 590), 1e-6);
    EXPECT_DOUBLE_EQ(project->GetImage(1)->GetPosition().GetRoll(), 0);
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(MosaicPlacementTest, TheLastImageOfATwoByTwoGridIsPlacedByAnAffineMapOfThreeFlags)
{
    auto project = MakeGrid(2, 2, 2);
    // Images 1 and 2 keep their flags where image 0 has them, shifted by a whole image less 100:
    // they sit beside and below image 0 with an overlap of 100 pixels.
    const auto shiftFlag = [&](uint32_t r, uint32_t c, int32_t image, CDoublePoint shift) {
        const CDoublePoint p = LocationIn(*project, r, c, 0).GetPosition();
        LocationIn(*project, r, c, image).SetPosition(p + shift, 0);
    };
    shiftFlag(0, 1, 1, {-700, 0});
    shiftFlag(1, 1, 1, {-700, 0});
    shiftFlag(1, 0, 2, {0, 500});
    shiftFlag(1, 1, 2, {0, 500});
    // Image 3 is stretched: its flags lie at half the distances the placement needs.
    const CDoublePoint corner = LocationIn(*project, 1, 1, 0).GetPosition(); // (700, 75) of image 0
    LocationIn(*project, 1, 1, 3).SetPosition({0, 300}, 0);
    LocationIn(*project, 1, 2, 3).SetPosition({350, 300}, 0);
    LocationIn(*project, 2, 1, 3).SetPosition({0, 50}, 0);
    // Images 1 and 2 carry the other ends of those flags at the same place of their own frames,
    // which lies at (1400, 75) and (700, -425) of the result.
    LocationIn(*project, 1, 2, 1).SetPosition(corner, 0);
    LocationIn(*project, 2, 1, 2).SetPosition(corner, 0);

    auto context = Start(*project);
    ASSERT_TRUE(project->PlaceAllImages(*context)) << errors.GetErrorText();
    ExpectCorners(project->GetImage(1)->GetPosition().GetCorners(), CQuadrilateral::FromRect(700, 0, 1500, 600), 1e-6);
    ExpectCorners(project->GetImage(2)->GetPosition().GetCorners(), CQuadrilateral::FromRect(0, -500, 800, 100), 1e-6);
    // Image 3: (0, 300) onto (700, 75), (350, 300) onto (1400, 75), (0, 50) onto (700, -425):
    // x doubled, y doubled.
    ExpectCorners(project->GetImage(3)->GetPosition().GetCorners(),
                  CQuadrilateral::FromRect(700, -525, 2300, 675), 1e-6);
}

TEST_F(MosaicPlacementTest, TooFewSharedFlagsEndThePlacementWithTheImageNamedAndNoResult)
{
    for (uint32_t flagsToUse : {1u, 2u}) {
        SCOPED_TRACE(flagsToUse);
        auto project = MakeGrid(1, 2, flagsToUse);
        // The second image has lost every vertex flag.
        FlagLocationList locations;
        project->GetImage(1)->GetFlagLocations(locations);
        for (const CFlagLocationRef& ref : locations) ref.flag->RemoveLocation(ref.location.Get());
        if (flagsToUse == 2) {
            // With two to use, one flag is not enough.
            CFlag* flag = project->GetFlags().FindFlag(CFlagID(Cell(0, 1), 0));
            flag->AddLocation(project->GetImage(1)->GetSerialNumber(), {100, 525});
        }
        CError report;
        auto context = project->CreateExecutionContext(report, nullptr, false);
        context->Initialize();
        EXPECT_FALSE(project->PlaceAllImages(*context));
        EXPECT_EQ(report.GetErrorId(), 10173);
        EXPECT_NE(std::string(report.GetErrorText()).find("A2"), std::string::npos);
        EXPECT_TRUE(project->renderModes.empty());
    }
}

TEST_F(MosaicPlacementTest, APlacementThatCannotBeFittedIsReported)
{
    CError report;
    const CDoublePoint same[2] = {{5, 5}, {5, 5}};
    const CDoublePoint apart[2] = {{5, 5}, {50, 5}};
    EXPECT_FALSE(CProjectMosaicStitching::FitPlacement(apart, CQuadrilateral::FromRect(0, 0, 8, 6), same, report, 2, "A2"));
    EXPECT_TRUE(report.HasErrors());
    CError other;
    EXPECT_FALSE(CProjectMosaicStitching::FitPlacement(apart, CQuadrilateral::FromRect(0, 0, 8, 6), apart, other, 4, "A2"));
    EXPECT_EQ(other.GetErrorId(), 10173);
}

// The path-mosaic sample with flags as exact as its truth maps.
class MosaicSamplePlacementTest : public MosaicPlacementTest {
protected:
    void SetUp() override
    {
        if (!sample.Load(temp.Path())) QUILVANT_SAMPLES_MISSING("no sample photographs");
    }
    Testing::CTempFolder temp;
    MosaicTesting::CMosaicSample sample;
};

TEST_F(MosaicSamplePlacementTest, FlagsAtTheSharedCornersPlaceEveryTileOnItsTruth)
{
    // Similarities from two flags (the last tile affine from three); 101 puts the flags at the
    // tiles' very corners.
    for (uint32_t flagsToUse : {2u, 101u}) {
        SCOPED_TRACE(flagsToUse);
        CSmartPtr<CProjectMosaicStitching> project = sample.MakeProject(flagsToUse);
        sample.PlaceFlagsFromTruth(*project);
        CError report;
        auto context = project->CreateExecutionContext(report, nullptr, false);
        context->Initialize();
        for (int32_t i = 0; i < project->GetImageCount(); ++i)
            ASSERT_TRUE(project->PlaceImageFromNeighbours(*context, i)) << report.GetErrorText();
        for (size_t k = 1; k < sample.tiles.size(); ++k) EXPECT_LT(sample.PlacementError(*context, k), 0.01) << k;
    }
}

TEST_F(MosaicSamplePlacementTest, OneFlagPerJunctionPlacesByTranslationOnlyWithinTheTilesTurns)
{
    CSmartPtr<CProjectMosaicStitching> project = sample.MakeProject(100);
    project->SetAlignImages(true); // the automatic choice with aligned images: one flag
    sample.PlaceFlagsFromTruth(*project);
    CError report;
    auto context = project->CreateExecutionContext(report, nullptr, false);
    context->Initialize();
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(project->PlaceImageFromNeighbours(*context, i)) << report.GetErrorText();
    // Tiles 2 and 3 are turned 1.16 and 3.0 degrees against tile 1: a translation leaves their far
    // corners up to width x sin(angle) off.
    EXPECT_NEAR(sample.InfoOf(*context, 1)->GetImagePosition().GetRoll(), 0, 1e-9);
    EXPECT_LT(sample.PlacementError(*context, 1), 25);
    EXPECT_GT(sample.PlacementError(*context, 1), 5);
}

TEST_F(MosaicSamplePlacementTest, TheResultRenderedFromTruthFlagsShowsThePhotograph)
{
    CSmartPtr<CProjectMosaicStitching> project = sample.MakeProject(2);
    project->SetAdjustColors(true);
    sample.PlaceFlagsFromTruth(*project);
    CError report;
    auto context = project->CreateExecutionContext(report, nullptr, false);
    context->Initialize();
    ASSERT_TRUE(project->FindImagePositions(*context)) << report.GetErrorText();
    const CMultiResolutionBitmap* bitmap = context->GetPlacedResult().GetBitmap();
    ASSERT_TRUE(bitmap);
    // Two tiles wide less the overlap, turned a little.
    EXPECT_NEAR(bitmap->GetWidth(), 2 * sample.width - 277, 40);
    EXPECT_NEAR(bitmap->GetHeight(), 2 * sample.height - 186, 40);
    int64_t blocks = 0;
    const double difference = sample.CompareWithPhoto(*context, &blocks);
    std::cout << "mean difference from the photograph: " << difference << " over " << blocks << " blocks\n";
    EXPECT_GT(blocks, 50000);
    EXPECT_LT(difference, 4.0);
}

} // namespace
} // namespace Vantor

namespace Vantor {
namespace {

TEST_F(MosaicPlacementTest, FlagsBetweenTwoImagesGoToTheOverlapsMiddlePushedAThirdTowardTheirVertex)
{
    auto project = MakeGrid(1, 2, 0);
    auto context = Start(*project);
    // The second image overlaps the first by 100 pixels: the overlap is (700, 0)..(800, 600).
    project->GetImage(1)->GetPosition().SetQuadrilateral(CQuadrilateral::FromRect(700, 0, 1500, 600));
    project->ProcessNeighbourPairs(*context);
    // The top vertex (0, 1) goes a third up from the middle (750, 300), the bottom one a third down.
    const CDoublePoint top0 = LocationIn(*project, 0, 1, 0).GetPosition(), top1 = LocationIn(*project, 0, 1, 1).GetPosition();
    const CDoublePoint low0 = LocationIn(*project, 1, 1, 0).GetPosition(), low1 = LocationIn(*project, 1, 1, 1).GetPosition();
    EXPECT_NEAR(top0.x, 750, 1e-6);
    EXPECT_NEAR(top0.y, 500, 1e-6);
    EXPECT_NEAR(top1.x, 50, 1e-6);
    EXPECT_NEAR(top1.y, 500, 1e-6);
    EXPECT_NEAR(low0.x, 750, 1e-6);
    EXPECT_NEAR(low0.y, 100, 1e-6);
    EXPECT_NEAR(low1.x, 50, 1e-6);
    EXPECT_NEAR(low1.y, 100, 1e-6);
}

TEST_F(MosaicPlacementTest, ThePreviewScaleFollowsThePreviewSizeAndOnlyTheAutomaticSearchGetsAComposite)
{
    struct Case {
        int32_t previewSize;
        double scale;
    } cases[] = {{1, 0.1}, {2, 0.25}, {3, 0.5}, {0, 330.0 / 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previewSize);
        auto project = MakeGrid(2, 2, 0);
        project->SetPreviewSize(c.previewSize);
        CError report;
        auto context = project->CreateExecutionContext(report, nullptr, true);
        context->Initialize();
        EXPECT_DOUBLE_EQ(context->GetReducedScale(), 330.0 / 800); // the first image's longer side to 330
        EXPECT_DOUBLE_EQ(context->GetThumbnailScale(), 330.0 / 800);
        EXPECT_DOUBLE_EQ(context->GetResultScale(), c.scale);
        EXPECT_TRUE(context->GetAutoStitchComposite().GetBitmap());
    }
    auto fromFlags = MakeGrid(2, 2, 2);
    auto context = Start(*fromFlags);
    EXPECT_DOUBLE_EQ(context->GetResultScale(), 1.0);
    EXPECT_FALSE(context->GetAutoStitchComposite().GetBitmap());
}

} // namespace
} // namespace Vantor
