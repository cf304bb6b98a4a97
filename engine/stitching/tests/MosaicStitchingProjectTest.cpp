// The mosaic project's settings and its vertex flags.
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/tests/MosaicTestSupport.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Error.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantor;

namespace {

// The expected coordinates in the tests below follow from this size: an eighth of it is 100 x 75,
// so the default points have x at 100 or 700 and y at 75 or 525.
constexpr int32_t kWidth = 800, kHeight = 600;

using MosaicTesting::Cell;

// A vertex shares its numbering with the images: the image in cell (r, c) has the vertices (r, c),
// (r, c + 1), (r + 1, c) and (r + 1, c + 1) at its corners, the first at its top left. The index 0
// is part of what makes a key a vertex; keys with another index are not treated as one.
CFlagID Vertex(uint32_t row, uint32_t column)
{
    return CFlagID(Cell(row, column), 0);
}

// A rows x columns mosaic of images of kWidth x kHeight pixels without files.
CSmartPtr<CProjectMosaicStitching> MakeGrid(uint32_t rows, uint32_t columns, uint32_t flagsToUse)
{
    // The images are added row by row, so image i lies in row i / columns and column i % columns:
    // image 3 of a 2 x 2 grid is (1, 1). The flag count is set before the images, so the flag
    // check that runs when they are set already uses it.
    return MosaicTesting::MakeGrid<CProjectMosaicStitching>(rows, columns, flagsToUse, kWidth, kHeight);
}

// The fallback of -9999 keeps a missing entry from passing for a stored 0 or 1.
int32_t ReadStored(const char* name)
{
    return int32_t(GetConfiguration().ReadInt(kConfigCurrentUser, kMosaicOptionsKey, name, -9999));
}

// The same message id can be reported as an error or as a warning, depending on the mode of the
// check, and the two are counted separately, so the caller has to say which one it expects.
bool HasMessage(const CError& report, int32_t id, bool warning)
{
    const size_t count = warning ? report.GetWarningCount() : report.GetErrorCount();
    for (size_t i = 0; i < count; ++i)
        if ((warning ? report.GetWarningIdAt(i) : report.GetErrorIdAt(i)) == id) return true;
    return false;
}

// Gives null both when the flag is absent and when the flag has no location in this image. Tests
// that dereference the result rely on an earlier check having created the location.
CFlagLocation* LocationIn(CProject& project, const CFlagID& key, const CImage& image)
{
    CFlag* flag = project.GetFlags().FindFlag(key);
    return flag ? flag->FindLocation(image.GetSerialNumber()) : nullptr;
}

} // namespace

TEST(MosaicProject, IsAPlanarGridWithoutSharpeningOrCorrectionLensAndWithMosaicSearchOptions)
{
    auto project = MakeCounted<CProjectMosaicStitching>();
    EXPECT_EQ(project->GetProjectType(), uint32_t(PT_MOSAIC_STITCHING));
    EXPECT_EQ(project->GetOutputProjection(), kOutputRectilinear);
    EXPECT_EQ(project->GetPanoramaSubtype(), kSubtypeSeveralRows);
    EXPECT_FALSE(project->GetSharpenResultingImage());
    EXPECT_FALSE(project->GetUseCorrectionLens());
    const CAutoStitchOptions& options = *project->GetAutoStitchingOptions();
    EXPECT_EQ(options.GetKey(), kMosaicOptionsKey);
    EXPECT_EQ(options.GetRotation(), 6.0);
    EXPECT_EQ(options.GetHorizontalPerpendicularOverlap(), 15);
}

TEST(MosaicProject, FlagCountsKeepTheMosaicChoicesAndMapTheOptimiserOnesToTheAutomaticChoice)
{
    // Of the values from 0 up, 0, 1, 2, 100 and 101 are kept. The others become 100 (3, 5, 6 and
    // 8) or 0 (4, 7 and 102, the first value past the range).
    struct Case {
        uint32_t given, stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 100}, {4, 0}, {5, 100}, {6, 100}, {7, 0}, {8, 100}, {100, 100}, {101, 101}, {102, 0}};
    auto project = MakeCounted<CProjectMosaicStitching>();
    for (const Case& c : cases) {
        project->SetNumberOfFlagsToUse(c.given);
        EXPECT_EQ(project->GetNumberOfFlagsToUse(), c.stored) << c.given;
    }
}

TEST(MosaicProject, OptionsAreSavedUnderTheMosaicKeyAndLoadBack)
{
    auto project = MakeCounted<CProjectMosaicStitching>();
    project->SetImageBlending(0.4);
    project->SetNumberOfFlagsToUse(100);
    project->SetAlignImages(true);
    project->SetAdjustColors(false);
    project->SetAntiAliasing(true);
    project->SetAutoCrop(false);
    project->SaveOptions();
    // The blending share is stored as a whole percentage, 0.4 as 40, and has to come back as
    // exactly 0.4 below, since EXPECT_EQ allows no tolerance.
    EXPECT_EQ(ReadStored("blending"), 40);
    EXPECT_EQ(ReadStored("stitching option"), 1); // the automatic choice with aligned images
    EXPECT_EQ(ReadStored("adjust colors"), 0);
    EXPECT_EQ(ReadStored("anti-aliasing"), 1);
    EXPECT_EQ(ReadStored("align images"), 1);
    EXPECT_EQ(ReadStored("auto crop"), 0);

    auto loaded = MakeCounted<CProjectMosaicStitching>();
    CError report;
    loaded->LoadOptions(report);
    EXPECT_EQ(loaded->GetImageBlending(), 0.4);
    // The count does not survive as it was set: 100 together with aligned images was written as
    // option 1, and that loads as one flag.
    EXPECT_EQ(loaded->GetNumberOfFlagsToUse(), 1u);
    EXPECT_FALSE(loaded->GetAdjustColors());
    EXPECT_TRUE(loaded->GetAlignImages());
    EXPECT_FALSE(loaded->GetAutoCrop());
}

TEST(MosaicProject, StockLensNameAndDistortionGoUnderTheMosaicKey)
{
    auto project = MakeCounted<CProjectMosaicStitching>();
    project->GetLens()->SetName("Scanner lens");
    project->GetLens()->GetDistortion().SetK1(-7);
    project->SaveActiveStockLens();
    EXPECT_EQ(GetConfiguration().ReadString(kConfigCurrentUser, kMosaicOptionsKey, "active stock lens", ""),
              "Scanner lens");
    EXPECT_EQ(ReadStored("distortionK1"), -7);

    // The second project shares nothing with the first but the configuration, so a matching name
    // and K1 can only have come through the stored entries.
    auto loaded = MakeCounted<CProjectMosaicStitching>();
    CError report;
    loaded->LoadActiveStockLens(report);
    EXPECT_EQ(loaded->GetLens()->GetName(), "Scanner lens");
    EXPECT_EQ(loaded->GetLens()->GetDistortion().GetK1(), -7);
}

TEST(MosaicProject, CloneIsAMosaicWithTheSameSearchOptionsAndImages)
{
    auto project = MakeGrid(2, 2, 2);
    // A new mosaic project starts with a rotation of 6, so finding 3 in the copy shows that the
    // options were copied and not created afresh.
    project->GetAutoStitchingOptions()->SetRotation(3);
    project->GetAutoStitchingOptions()->SetResolution(4);
    CSmartPtr<CProject> copy = project->Clone();
    auto* mosaic = dynamic_cast<CProjectMosaicStitching*>(copy.Get());
    ASSERT_TRUE(mosaic);
    EXPECT_EQ(mosaic->GetAutoStitchingOptions()->GetRotation(), 3.0);
    EXPECT_EQ(mosaic->GetAutoStitchingOptions()->GetResolution(), 4);
    EXPECT_EQ(mosaic->GetAutoStitchingOptions()->GetKey(), kMosaicOptionsKey);
    EXPECT_EQ(mosaic->GetImageCount(), 4);
    EXPECT_EQ(mosaic->GetNumberOfFlagsToUse(), 2u);
}

TEST(MosaicProject, TheFactoryMakesAMosaicForTypeFive)
{
    // The type is registered before the factory is asked for it.
    RegisterMosaicStitchingProjectType();
    CSmartPtr<IProject> made = CreateBuiltInProject(PT_MOSAIC_STITCHING);
    EXPECT_TRUE(dynamic_cast<CProjectMosaicStitching*>(made.Get()));
}

TEST(MosaicProject, NumbersUpToOnePastTheLastRowAndColumnAreInsideTheGrid)
{
    // Two rows of three images have vertices in rows 0 to 2 and columns 0 to 3, one more each way
    // than the images, so (2, 3) is still a valid number while row 3 and column 4 are not.
    auto project = MakeGrid(2, 3, 2);
    EXPECT_FALSE(project->IsNumberOutsideGrid(Cell(0, 0)));
    EXPECT_FALSE(project->IsNumberOutsideGrid(Cell(2, 3))); // the far vertex of the last image
    EXPECT_TRUE(project->IsNumberOutsideGrid(Cell(3, 0)));
    EXPECT_TRUE(project->IsNumberOutsideGrid(Cell(0, 4)));
}

TEST(MosaicVertexFlags, DefaultPointsLieAtAnEighthInsideOrAtTheCornersWithCornerFlags)
{
    auto project = MakeGrid(2, 2, 2);
    // With y running upward, the top vertices of this image have the larger y: (0, 0) lies at 600
    // - 75 = 525. A key that is not one of the image's corners, such as (2, 2) or one with index
    // 3, gets the image's centre (400, 300), with or without corner flags.
    const CImage& image = *project->GetImage(0); // (0, 0)
    struct Case {
        CFlagID key;
        bool corners;
        CDoublePoint expected;
    } cases[] = {
        {Vertex(0, 0), false, {100, 525}}, {Vertex(0, 1), false, {700, 525}}, {Vertex(1, 0), false, {100, 75}},
        {Vertex(1, 1), false, {700, 75}},  {Vertex(0, 0), true, {0, 600}},    {Vertex(0, 1), true, {800, 600}},
        {Vertex(1, 0), true, {0, 0}},      {Vertex(1, 1), true, {800, 0}},    {Vertex(2, 2), false, {400, 300}},
        {CFlagID(Cell(0, 1), 3), true, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.GetText());
        const CDoublePoint point = CProjectMosaicStitching::GetDefaultFlagPoint(image, c.key, c.corners);
        EXPECT_DOUBLE_EQ(point.x, c.expected.x);
        EXPECT_DOUBLE_EQ(point.y, c.expected.y);
    }
}

TEST(MosaicVertexFlags, KeysAreCodedByTheSidesOfTheImageTheyLieOn)
{
    // The code is a sum of sides: 1 for top, 2 for bottom, 4 for right and 8 for left. Vertex (2,
    // 2) is at the bottom left of image (1, 2), so its code is 2 + 8 = 10. A vertex of another
    // image, or a key with an index other than 0, gives 0.
    const CImageNumber image = Cell(1, 2);
    EXPECT_EQ(CProjectMosaicStitching::GetVertexCode(image, Vertex(1, 2)), 9);
    EXPECT_EQ(CProjectMosaicStitching::GetVertexCode(image, Vertex(1, 3)), 5);
    EXPECT_EQ(CProjectMosaicStitching::GetVertexCode(image, Vertex(2, 2)), 10);
    EXPECT_EQ(CProjectMosaicStitching::GetVertexCode(image, Vertex(2, 3)), 6);
    EXPECT_EQ(CProjectMosaicStitching::GetVertexCode(image, Vertex(0, 2)), 0);
    EXPECT_EQ(CProjectMosaicStitching::GetVertexCode(image, CFlagID(Cell(1, 2), 1)), 0);
}

TEST(MosaicVertexFlags, EachImageGetsTheVerticesItSharesWithANeighbour)
{
    auto project = MakeGrid(2, 2, 2); // setting the images checks the flags
    // Every inner vertex of a 2 x 2 grid: (0,1), (1,0), (1,1), (1,2), (2,1).
    std::vector<CFlagID> keys;
    project->GetFlags().GetAllFlagIDs(keys);
    std::vector<std::string> texts;
    for (const CFlagID& key : keys) texts.push_back(key.GetText());
    // The grid has nine vertices, but its four outer corners touch one image each and get no flag.
    // The text writes the row as a letter and the column counted from one, so (0, 1) reads A2:0.
    EXPECT_EQ(texts, (std::vector<std::string>{"A2:0", "B1:0", "B2:0", "B3:0", "C2:0"}));
    // The centre vertex is in all four images, at each one's corner toward it.
    CFlag& centre = *project->GetFlags().FindFlag(Vertex(1, 1));
    EXPECT_EQ(centre.GetLocations().size(), 4u);
    EXPECT_EQ(centre.GetKind(), 3);
    EXPECT_EQ(centre.GetMarkerCode(), 1 + 3 * 1);
    // The centre vertex is the top left corner of image 3, which is why its default point there is
    // (100, 525).
    const CDoublePoint inLast = LocationIn(*project, Vertex(1, 1), *project->GetImage(3))->GetPosition();
    EXPECT_DOUBLE_EQ(inLast.x, 100);
    EXPECT_DOUBLE_EQ(inLast.y, 525);

    // A check finds everything in place; a flag taken away comes back with a warning.
    CError again;
    EXPECT_TRUE(project->CheckFlags(3, again));
    EXPECT_FALSE(again.HasErrors() || again.HasWarnings());
    // Vertex (2, 1) lies at the bottom edge between images 2 and 3, so the restored flag must have
    // two locations. The report was still empty before this check, so the warning found in it
    // comes from this removal.
    project->GetFlags().RemoveFlag(Vertex(2, 1));
    EXPECT_TRUE(project->CheckFlags(3, again));
    EXPECT_TRUE(HasMessage(again, kMessageJunctionFlagMissing, true));
    EXPECT_EQ(project->GetFlags().FindFlag(Vertex(2, 1))->GetLocations().size(), 2u);
}

TEST(MosaicVertexFlags, MissingAndStrayFlagsAreErrorsUnlessTheModeMendsThem)
{
    auto project = MakeGrid(1, 2, 2);
    CImage& first = *project->GetImage(0);
    project->GetFlags().RemoveFlag(Vertex(0, 1));
    // Index 4 makes this no vertex key, so its location in the first image counts as stray
    // although (0, 0) is a valid cell.
    CFlag* stray = project->GetFlags().GetOrAddFlag(CFlagID(Cell(0, 0), 4));
    stray->AddLocation(first.GetSerialNumber(), {10, 10});

    CError report;
    // Mode 0 only reports: the check fails with errors, and the lines below make sure that the
    // stray location is still there and the missing flag has not been added.
    EXPECT_FALSE(project->CheckImageFlagLocations(0, report, first));
    EXPECT_TRUE(HasMessage(report, kMessageStrayJunctionFlag, false));
    EXPECT_TRUE(HasMessage(report, kMessageJunctionFlagMissing, false));
    EXPECT_NE(std::string(report.GetErrorText()).find("The flag A2:0 of the image A1"), std::string::npos)
        << report.GetErrorText();
    EXPECT_TRUE(stray->FindLocation(first.GetSerialNumber()));
    EXPECT_FALSE(project->GetFlags().FindFlag(Vertex(0, 1)));

    CError mended;
    // Mode 3 repairs the same two faults, reports them as warnings and succeeds.
    EXPECT_TRUE(project->CheckImageFlagLocations(3, mended, first));
    EXPECT_TRUE(HasMessage(mended, kMessageStrayJunctionFlag, true));
    EXPECT_TRUE(HasMessage(mended, kMessageJunctionFlagMissing, true));
    EXPECT_FALSE(mended.HasErrors());
    EXPECT_FALSE(stray->FindLocation(first.GetSerialNumber()));
    // One row: the right vertices (0,1) and (1,1) of the first image.
    EXPECT_TRUE(LocationIn(*project, Vertex(0, 1), first));
    EXPECT_TRUE(LocationIn(*project, Vertex(1, 1), first));
    // Vertex (1, 0) is a corner of the first image too, but no neighbour shares it, so the repair
    // must not create it.
    EXPECT_FALSE(project->GetFlags().FindFlag(Vertex(1, 0)));
}

TEST(MosaicVertexFlags, ALocationFarFromItsDefaultPointIsPulledBackAndOneNearItStays)
{
    // Moving the point left by 0.7 of the width takes it from 700 to 140, and the check puts it
    // back at 700. Moving it by 0.5 takes it to 300, where it stays.
    for (double share : {0.7, 0.5}) {
        SCOPED_TRACE(share);
        auto project = MakeGrid(1, 2, 2);
        CImage& first = *project->GetImage(0);
        CError report;
        ASSERT_TRUE(project->CheckFlags(3, report));
        CFlagLocation& location = *LocationIn(*project, Vertex(0, 1), first);
        const CDoublePoint d = location.GetPosition(); // (700, 525)
        location.SetPosition({d.x - share * kWidth, d.y}, 0);
        ASSERT_TRUE(project->CheckImageFlagLocations(3, report, first));
        // The 0.6 only tells the two cases apart; the test shows no more than that the limit lies
        // between 0.5 and 0.7 of the width. The reference taken before the check is read again
        // here, so the check has to move the existing location and not replace it.
        EXPECT_DOUBLE_EQ(location.GetX(), share > 0.6 ? d.x : d.x - share * kWidth);
    }
}

TEST(MosaicVertexFlags, CornerFlagsAlwaysGoToTheCornersAndModeFourResetsEveryLocation)
{
    auto project = MakeGrid(1, 2, 2);
    CImage& second = *project->GetImage(1);
    CError report;
    ASSERT_TRUE(project->CheckFlags(3, report));
    CFlagLocation& location = *LocationIn(*project, Vertex(0, 1), second);
    // This is only 50 and 25 pixels from the default point (100, 525), far less than the half
    // width that mode 3 leaves alone in the test above. It is the added 4 that resets it.
    location.SetPosition({150, 500}, 1);
    ASSERT_TRUE(project->CheckImageFlagLocations(4 + 3, report, second));
    EXPECT_DOUBLE_EQ(location.GetX(), 100);
    EXPECT_DOUBLE_EQ(location.GetY(), 525);

    // Vertex (0, 1) is the top left corner of the second image, so with corner flags its point
    // becomes (0, 600).
    project->SetNumberOfFlagsToUse(101); // checks the flags again: the corners themselves
    EXPECT_DOUBLE_EQ(location.GetX(), 0);
    EXPECT_DOUBLE_EQ(location.GetY(), 600);
    EXPECT_EQ(project->GetFlags().FindFlag(Vertex(0, 1))->GetKind(), 2);
}
