/*
 * Checks the settings and rules of the panorama project without stitching a picture: what each
 * type starts with, how values are mapped, stored, swapped and cloned, and which image grids may
 * run. The tests make their own projects, so their order does not matter to those. Three places
 * reach state shared by the whole process: the options test writes the current user's
 * configuration, the grid fixture replaces the default tile memory and scratch disks, and the
 * factory test changes the registered project types.
 */
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/ExecutionContext.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantor;

namespace {

constexpr uint32_t kPanoramaTypes[] = {PT_PANORAMA_STITCHING_1_COL, PT_PANORAMA_STITCHING_1_ROW,
                                       PT_PANORAMA_STITCHING_N_ROWS};

// Row first, then column, both counted from 0: Cell(0, 1) is the second image of the first row.
CImageNumber Cell(uint32_t row, uint32_t column)
{
    return CImageNumber(EImageNumberKind::RowColumn, row, column);
}

// Gives the project images with the numbers, all of one small PNG file (so that the checks before a
// run find their bits per pixel) or, without a path, of a known size and no file.
void SetImages(CProjectPanoramaStitching& project, const std::vector<CImageNumber>& numbers, const std::string& path = "")
{
    std::vector<CImageListEntry> entries;
    for (const CImageNumber& number : numbers) {
        entries.emplace_back(path, number, kNoImageSerial);
        entries.back().originalWidth = 8;
        entries.back().originalHeight = 6;
    }
    CError report;
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on
    // with the project as it is.
    ASSERT_TRUE(project.SetImages(entries, report));
}

// Reads the number as it is stored, before the project scales or maps it back. A missing name
// gives -9999, which none of the expectations uses, so it cannot pass for a saved value.
int32_t ReadStored(const char* name)
{
    return int32_t(GetConfiguration().ReadInt(kConfigCurrentUser, kPanoramaOptionsKey, name, -9999));
}

} // namespace

TEST(PanoramaProject, EachTypeHasItsSubtypeOutputProjectionAndSearchDefaults)
{
    struct Case {
        uint32_t type;
        int32_t subtype, projection;
    } cases[] = {{PT_PANORAMA_STITCHING_1_COL, 1, 4}, {PT_PANORAMA_STITCHING_1_ROW, 0, 1}, {PT_PANORAMA_STITCHING_N_ROWS, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto project = MakeCounted<CProjectPanoramaStitching>(c.type);
        EXPECT_EQ(project->GetPanoramaSubtype(), c.subtype);
        EXPECT_EQ(project->GetOutputProjection(), c.projection);
        // This reference is taken before ResetToDefaults and read after it, so the reset has to
        // set the values in the same options object rather than put a new one in its place.
        const CAutoStitchOptions& options = *project->GetAutoStitchingOptions();
        EXPECT_EQ(options.GetKey(), kPanoramaOptionsKey);
        EXPECT_EQ(options.GetHorizontalPerpendicularOverlap(), 7);
        EXPECT_EQ(options.GetRotation(), 0.0);

        // Changed options and settings go back to the defaults.
        project->GetAutoStitchingOptions()->SetResolution(4);
        project->SetImageBlending(0.9);
        project->SetAutoCrop(false);
        project->ResetToDefaults();
        EXPECT_EQ(options.GetResolution(), 1);
        EXPECT_EQ(project->GetImageBlending(), 0.4);
        EXPECT_TRUE(project->GetAutoCrop());
        EXPECT_EQ(project->GetNumberOfFlagsToUse(), 0u);
    }
}

// One row and one column keep 0, 1, 3, 5, 6 and 8; of the other values tried, 2 and 100 become 1,
// while 4, 7, 101 and the largest number become 0. Several rows give the same outcome cut down to
// 0 or 1: 5 stays 5 for one row but becomes 1 there, and 4 becomes 0 for both.
TEST(PanoramaProject, NumberOfFlagsToUseIsMappedPerType)
{
    // Stored value for one row (and one column) and for several rows.
    struct Case {
        uint32_t given, oneRow, severalRows;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 3, 1}, {4, 0, 0}, {5, 5, 1}, {6, 6, 1},
                 {7, 0, 0}, {8, 8, 1}, {100, 1, 1}, {101, 0, 0}, {0xFFFFFFFF, 0, 0}};
    auto oneRow = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
    auto oneColumn = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_COL);
    auto severalRows = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_N_ROWS);
    for (const Case& c : cases) {
        oneRow->SetNumberOfFlagsToUse(c.given);
        oneColumn->SetNumberOfFlagsToUse(c.given);
        severalRows->SetNumberOfFlagsToUse(c.given);
        EXPECT_EQ(oneRow->GetNumberOfFlagsToUse(), c.oneRow) << c.given;
        EXPECT_EQ(oneColumn->GetNumberOfFlagsToUse(), c.oneRow) << c.given;
        EXPECT_EQ(severalRows->GetNumberOfFlagsToUse(), c.severalRows) << c.given;
    }
}

TEST(PanoramaProject, OptionsGoToTheUserSettingsAndMissingValuesKeepTheSettings)
{
    IConfiguration& store = GetConfiguration();
    const char* names[] = {"stitching option", "blending", "adjust colors", "anti-aliasing", "auto crop",
                           "360\u00B0 wrapping", "align rows horizontally", "sharpen resulting image",
                           "work internally in 16 bits", "overwrite first image position", "first image roll",
                           "first image tilt", "active stock lens"};
    // Values left by an earlier save would be loaded over the settings made next, and the check
    // that missing values change nothing would fail or prove nothing.
    for (const char* name : names) store.DeleteValue(kConfigCurrentUser, kPanoramaOptionsKey, name);

    auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
    project->SetNumberOfFlagsToUse(3);
    project->SetImageBlending(0.3);
    project->SetAutoCrop(false);
    project->SetProjectTilt(12.5);
    CError report;
    project->LoadOptions(report);
    EXPECT_EQ(project->GetNumberOfFlagsToUse(), 3u);
    EXPECT_EQ(project->GetImageBlending(), 0.3);
    EXPECT_FALSE(project->GetAutoCrop());
    EXPECT_EQ(project->GetProjectTilt(), 12.5);

    // 100 is written as its effective value; read back it is mapped again.
    project->IProject::SetNumberOfFlagsToUse(100);
    project->SetAlignImages(false);
    project->SetImageBlending(0.457);
    project->SetWrapping360(true);
    project->SetAdjustColors(false);
    // Angles are stored as whole hundredths, so the third decimal is lost: -1.234 is kept as -123
    // and comes back as -1.23, while 12.5 survives unchanged.
    project->SetProjectRoll(-1.234);
    project->GetLens()->SetName("Wide angle");
    project->SaveOptions();
    project->SaveActiveStockLens();
    EXPECT_EQ(ReadStored("stitching option"), 2);
    // Blending is stored in whole percent with the rest cut off, unlike the angles, which are
    // rounded: 0.457 gives 45, not 46, and loads as 0.45.
    EXPECT_EQ(ReadStored("blending"), 45);
    EXPECT_EQ(ReadStored("360\u00B0 wrapping"), 1);
    EXPECT_EQ(ReadStored("adjust colors"), 0);
    EXPECT_EQ(ReadStored("auto crop"), 0);
    // Rounded half away from zero, so that a negative angle comes back as it was saved.
    EXPECT_EQ(ReadStored("first image roll"), -123);

    // A new project starts from the defaults, so the changed values checked below can only have
    // come from the store.
    auto loaded = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
    loaded->LoadOptions(report);
    loaded->LoadActiveStockLens(report);
    EXPECT_FALSE(report.HasErrors());
    // The stored 2 passes through the same mapping as a value given to the setter, which turns 2
    // into 1 for one row.
    EXPECT_EQ(loaded->GetNumberOfFlagsToUse(), 1u);
    EXPECT_DOUBLE_EQ(loaded->GetImageBlending(), 0.45);
    EXPECT_TRUE(loaded->GetWrapping360());
    EXPECT_FALSE(loaded->GetAdjustColors());
    EXPECT_FALSE(loaded->GetAutoCrop());
    EXPECT_DOUBLE_EQ(loaded->GetProjectRoll(), -1.23);
    EXPECT_DOUBLE_EQ(loaded->GetProjectTilt(), 12.5);
    EXPECT_EQ(loaded->GetLens()->GetName(), "Wide angle");
}

TEST(PanoramaProject, SwappingRowsAndColumnsTwiceRestoresTheOptionsAndTurnsByHalfACircle)
{
    auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_COL);
    SetImages(*project, {Cell(0, 0), Cell(0, 1)});
    CAutoStitchOptions& options = *project->GetAutoStitchingOptions();
    options.SetHorizontalOverlapFrom(20);
    options.SetHorizontalOverlapTo(60);
    options.SetVerticalOverlapFrom(30);
    options.SetVerticalOverlapTo(90);
    options.SetHorizontalPerpendicularOverlap(5);
    options.SetVerticalPerpendicularOverlap(40);
    options.SetResolution(3);
    project->SetPreviewSize(kPreviewFixedWidth);
    // No flag is added here: SetImages alone must have given the second cell its flag 0, with a
    // place in the first image. The pointer is read again after the swap, so SwapRowsAndColumns
    // has to move the location in place and keep the object alive.
    CFlagLocation* location = project->GetFlags().FindLocation(CFlagID(Cell(0, 1), 0), project->GetImage(0)->GetSerialNumber());
    ASSERT_NE(location, nullptr);
    const CDoublePoint place = location->GetPosition();

    // Each swap exchanges the horizontal and vertical values but adds 90 degrees to the source
    // rotation. After two swaps the overlaps are back at 20 to 60 and 30 to 90, yet the images
    // stand turned by 180 degrees, not 0. The resolution has no direction and stays at 3.
    project->SwapRowsAndColumns();
    EXPECT_EQ(project->GetSourceImageRotation(), 90);
    EXPECT_EQ(options.GetHorizontalOverlapFrom(), 30);
    EXPECT_EQ(options.GetHorizontalOverlapTo(), 90);
    EXPECT_EQ(options.GetVerticalOverlapFrom(), 20);
    EXPECT_EQ(options.GetVerticalOverlapTo(), 60);
    EXPECT_EQ(options.GetHorizontalPerpendicularOverlap(), 40);
    EXPECT_EQ(options.GetVerticalPerpendicularOverlap(), 5);
    EXPECT_EQ(options.GetResolution(), 3);
    EXPECT_EQ(project->GetPreviewSize(), kPreviewFixedHeight);
    EXPECT_FALSE(location->GetPosition() == place);

    project->SwapRowsAndColumns();
    EXPECT_EQ(project->GetSourceImageRotation(), 180);
    EXPECT_EQ(options.GetHorizontalOverlapFrom(), 20);
    EXPECT_EQ(options.GetVerticalPerpendicularOverlap(), 40);
    EXPECT_EQ(project->GetPreviewSize(), kPreviewFixedWidth);

    // A swap exchanges fixed width and fixed height; 9 is neither, and ends as the default.
    project->SetPreviewSize(9);
    project->SwapRowsAndColumns();
    EXPECT_EQ(project->GetPreviewSize(), kPreviewDefault);
}

TEST(PanoramaProject, CloneCopiesTypeOptionsSettingsAndImagesIndependently)
{
    auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_N_ROWS);
    SetImages(*project, {Cell(0, 0), Cell(0, 1), Cell(1, 0), Cell(1, 1)});
    project->GetAutoStitchingOptions()->SetResolution(5);
    project->SetAlignRowsHorizontally(true);

    CSmartPtr<CProject> clone = project->Clone();
    // Clone hands back the base type, so the cast checks that the copy is a panorama project and
    // gives access to its options.
    auto* copy = dynamic_cast<CProjectPanoramaStitching*>(clone.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetProjectType(), uint32_t(PT_PANORAMA_STITCHING_N_ROWS));
    EXPECT_EQ(copy->GetAutoStitchingOptions()->GetResolution(), 5);
    EXPECT_EQ(copy->GetAutoStitchingOptions()->GetKey(), kPanoramaOptionsKey);
    EXPECT_TRUE(copy->GetAlignRowsHorizontally());
    EXPECT_EQ(copy->GetImageCount(), 4);
    EXPECT_EQ(copy->GetFlags().GetFlagCount(), project->GetFlags().GetFlagCount());

    // The original must keep its 5 when the copy goes to 2, which shows that the two do not share
    // one options object.
    copy->GetAutoStitchingOptions()->SetResolution(2);
    EXPECT_EQ(project->GetAutoStitchingOptions()->GetResolution(), 5);
}

// The first project has two rows in a single column, so AlignsRows stays false although wrapping
// is on. The second has two columns in one row: it aligns as soon as the setting is made, while
// HasSeveralRows goes by the images and stays false.
TEST(PanoramaProject, RowsAreAlignedOnlyWithMoreThanOneColumn)
{
    auto single = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_N_ROWS);
    SetImages(*single, {Cell(0, 0), Cell(1, 0)});
    single->SetWrapping360(true);
    EXPECT_FALSE(single->AlignsRows());
    EXPECT_TRUE(single->HasSeveralRows());

    auto row = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
    EXPECT_FALSE(row->HasSeveralRows()); // no images
    SetImages(*row, {Cell(0, 0), Cell(0, 1)});
    EXPECT_FALSE(row->AlignsRows());
    row->SetAlignRowsHorizontally(true);
    EXPECT_TRUE(row->AlignsRows());
    EXPECT_FALSE(row->HasSeveralRows());
}

TEST(PanoramaProject, SearchValuesDependOnLevelDirectionAndResolution)
{
    auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
    project->GetAutoStitchingOptions()->SetResolution(2);
    // At resolution 2, levels 0 and 1 share one count and level 2 takes a third more: 630 * 4 / 3
    // = 840.
    EXPECT_EQ(project->GetSamplePointCount(0), 630);
    EXPECT_EQ(project->GetSamplePointCount(1), 630);
    EXPECT_EQ(project->GetSamplePointCount(2), 840);
    // Both arguments are treated alike: with the other at 0, a 1 in either place gives 0.5 and a 2
    // in either place gives 3600.
    EXPECT_EQ(project->GetTiltRewarpThreshold(0, 1), 0.5);
    EXPECT_EQ(project->GetTiltRewarpThreshold(1, 0), 0.5);
    EXPECT_EQ(project->GetTiltRewarpThreshold(2, 0), 3600.0);
    EXPECT_EQ(project->GetTiltRewarpThreshold(0, 2), 3600.0);
    EXPECT_EQ(project->GetSearchRotationRange(3), 0.0);
}

// Gives the grid tests one real grey PNG of 8 x 6 pixels, the size SetImages states for its
// entries, because the check before a run looks into the file. The file lives in the temporary
// folder, a member, and so lasts as long as the test.
class PanoramaGridCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScratchDisks({});
        // The old manager has to be fetched before the new one is set, or TearDown would have
        // nothing to put back. Both steps come before the bitmap is created, so that it finds the
        // 16-slot manager as the default.
        previous = GetDefaultTileMemoryManager();
        SetDefaultTileMemoryManager(manager);
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create({8, 6}, kPixelGrey8, 0, nullptr, errors);
        auto view = bitmap->CreateView(0, 0, 0);
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*bitmap);
        arguments.fileName = (temp / "grey.png").string();
        arguments.SetFormatName("png");
        ASSERT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {8, 6}, nullptr, arguments, nullptr))
            << errors.GetErrorText();
        path = arguments.fileName;
    }
    // GoogleTest calls this even when an ASSERT ends SetUp early, so later tests get the former
    // tile memory back in that case too.
    void TearDown() override { SetDefaultTileMemoryManager(previous); }

    CSmartPtr<CTileMemoryManager> previous;
    CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(16);
    Testing::CTempFolder temp;
    std::string path;
};

// Two messages divide the faults. An image that does not stand on the place following the one
// before it is out of order: after (0, 0) and (0, 1), the image (1, 1) comes where (1, 0) is due.
// When the places follow on but the last row ends short, as with 5 images in a grid of 3 x 2, or
// when there are no images, the grid is not filled.
TEST_F(PanoramaGridCheck, ImagesMustFillTheGridRowByRowFromTheFirstPlace)
{
    struct Case {
        const char* what;
        std::vector<CImageNumber> numbers;
        int32_t error; // 0: none
    } cases[] = {
        {"two full rows", {Cell(0, 0), Cell(0, 1), Cell(0, 2), Cell(1, 0), Cell(1, 1), Cell(1, 2)}, 0},
        {"one image", {Cell(0, 0)}, 0},
        {"first image not first", {Cell(0, 1), Cell(0, 2)}, kMessageImagesNotInGridOrder},
        {"a gap in a row", {Cell(0, 0), Cell(0, 2)}, kMessageImagesNotInGridOrder},
        {"a row left out", {Cell(0, 0), Cell(0, 1), Cell(2, 0), Cell(2, 1)}, kMessageImagesNotInGridOrder},
        {"next row not from its first column", {Cell(0, 0), Cell(0, 1), Cell(1, 1)}, kMessageImagesNotInGridOrder},
        {"rows of three and two", {Cell(0, 0), Cell(0, 1), Cell(0, 2), Cell(1, 0), Cell(1, 1)}, kMessageImageGridNotFilled},
        {"no images", {}, kMessageImageGridNotFilled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_N_ROWS);
        SetImages(*project, c.numbers, path);
        CError report;
        project->CheckBeforeExecution(report);
        // A faulty grid must give exactly one error, so a row left out is not reported as an
        // unfilled grid as well. An empty report has the ID 0, which lets the table's 0 serve both
        // expectations.
        EXPECT_EQ(report.GetErrorCount(), c.error == 0 ? 0u : 1u) << report.GetErrorText();
        EXPECT_EQ(report.GetErrorId(), c.error);
    }
}

TEST(PanoramaProjectRun, APanoramaWithoutImagesGivesNoResult)
{
    auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
    CError report;
    // With no images the call must still return by itself; only the absent bitmap is checked, not
    // what the report holds.
    project->RunExecution(report, nullptr, kRunFull);
    EXPECT_EQ(project->GetResult().bitmap, nullptr);
}

TEST(PanoramaProjectType, TypesSixToEightAreMadeByTheFactoryOnceRegistered)
{
    RegisterBuiltInProjectType(PT_MOSAIC_STITCHING, nullptr); // as at start-up, whatever ran before
    RegisterPanoramaStitchingProjectTypes();
    for (uint32_t type : kPanoramaTypes) {
        const CSmartPtr<IProject> project = CreateBuiltInProject(type);
        ASSERT_NE(project, nullptr) << type;
        EXPECT_EQ(project->GetProjectType(), type);
        EXPECT_NE(dynamic_cast<CProjectPanoramaStitching*>(project.Get()), nullptr);
    }
    // The mosaic type was registered with a null maker above. This shows that registering the
    // panorama types leaves that entry alone, and that the factory answers with null for a type
    // that has no maker.
    EXPECT_EQ(CreateBuiltInProject(PT_MOSAIC_STITCHING), nullptr);
}
