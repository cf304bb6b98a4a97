/*
 * Checks that a project keeps its settings, image grid, flags, lens, preview image and clone
 * consistent when one of them changes. The tests build projects in memory, usually fill the grid
 * through SetNumbers, make a change and read the outcome back through Texts, Files or the getters.
 * An image has a number, which says where it stands and can change when others come or go, and a
 * serial number, which stays with it. Flags are named after image numbers while their locations
 * refer to serials, so renumbering has to carry the flags along. The angle and distortion tests
 * also go through the shared configuration, whose values live outside any project.
 */
#include "ProjectTestSupport.h"

#include "engine/foundation/Configuration.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/LensDistortion.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

using namespace Vantor;
using namespace ProjectTesting;

namespace {

// Column indices count from 0 while the texts count from 1: Column(0) reads "1" and Column(2)
// reads "3". The row stays 0, also for projects of the one-column type, which are numbered along
// the column index too.
CImageNumber Column(uint32_t column) { return CImageNumber(EImageNumberKind::Number, 0, column); }

// A stitching-like project with its search options.
class CProjectWithOptions : public CTestProject {
public:
    using CTestProject::CTestProject;
    // The pointer refers to the member below, so it is valid only as long as the project, and a
    // test can change the options directly through that member.
    CAutoStitchOptions* GetAutoStitchingOptions() override { return &options; }
    CAutoStitchOptions options;
};

class ProjectTest : public ::testing::Test {
protected:
    // Images of the numbers, files named after their texts (no file needs to exist).
    void SetNumbers(CProject& project, const std::vector<CImageNumber>& numbers)
    {
        std::vector<CImageListEntry> entries;
        // The entries carry no serial of an existing image. Numbers may repeat on purpose; equal
        // numbers then also give equal paths, as both entries of Column(1) become "/photos/2.jpg".
        for (const CImageNumber& number : numbers)
            entries.emplace_back(std::string("/photos/") + number.GetText() + ".jpg", number, kNoImageSerial);
        CError report;
        // A fatal assertion needs a function returning void, and it leaves just this helper: after
        // a failure here the calling test still runs on.
        ASSERT_TRUE(project.SetImages(entries, report));
    }
    // The texts come in the project's own image order, so comparing the whole vector checks the
    // sorting, the numbers and the image count at once.
    std::vector<std::string> Texts(const CProject& project)
    {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < project.GetImageCount(); ++i) texts.emplace_back(project.GetImage(i)->GetImageNumber().GetText());
        return texts;
    }
    // Together with Texts this shows whether a refused change left the images as they were, since
    // the texts alone would not tell two swapped files apart.
    std::vector<std::string> Files(const CProject& project)
    {
        std::vector<std::string> files;
        for (int32_t i = 0; i < project.GetImageCount(); ++i) files.push_back(project.GetImage(i)->GetFilePath());
        return files;
    }

    // gtest makes a new fixture for each test, so this member exists before the test body starts
    // and is destroyed after the projects declared in it.
    CTestTileMemory memory;
};

TEST_F(ProjectTest, NewProjectHasTheConstructionValuesAndResetToDefaultsTheDefaults)
{
    CTestProject project;
    EXPECT_TRUE(project.GetAntiAliasing());
    EXPECT_TRUE(project.GetAdjustColors());
    EXPECT_TRUE(project.GetUseCorrectionLens());
    EXPECT_TRUE(project.GetSharpenResultingImage());
    // Auto crop is where construction and defaults part: a new project has it off, while
    // ResetToDefaults below turns it on.
    EXPECT_FALSE(project.GetAutoCrop());
    EXPECT_DOUBLE_EQ(project.GetImageBlending(), 0.4);
    EXPECT_EQ(project.GetSourceImageRotation(), 0);
    ASSERT_NE(project.GetLens(), nullptr);
    // The start time is a moment of the current day, 23:59:00 in local time, so both times are
    // broken down with localtime_r before their fields are compared.
    const std::time_t start = std::time_t(project.GetStartTime());
    std::tm local{};
    localtime_r(&start, &local);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(local.tm_hour, 23);
    EXPECT_EQ(local.tm_min, 59);
    EXPECT_EQ(local.tm_sec, 0);
    EXPECT_EQ(local.tm_mday, today.tm_mday);

    project.SetAutoCrop(false);
    project.SetNumberOfFlagsToUse(5);
    project.SetProjectRoll(4);
    project.SetTiltRollOverwriteStockLens(true);
    project.GetLens()->SetFieldOfView(20);
    project.ResetToDefaults();
    EXPECT_TRUE(project.GetAutoCrop());
    EXPECT_EQ(project.GetNumberOfFlagsToUse(), 0u);
    EXPECT_EQ(project.GetProjectRoll(), 0);
    EXPECT_FALSE(project.GetTiltRollOverwriteStockLens());
    // A freshly built CLens supplies the expected value, so this keeps holding if the default
    // field of view is changed.
    EXPECT_DOUBLE_EQ(project.GetLens()->GetFieldOfView(), CLens().GetFieldOfView());
}

TEST_F(ProjectTest, PlainSettersStoreAndTheCheckedOnesKeepTheirRanges)
{
    CTestProject project;
    // The blending is clamped to 0 to 1. NaN needs a case of its own, because it fails every
    // ordered comparison and can slip through a clamp built from them; here it has to become 0.
    // Only the first pair names its type, which sets the element type for the rest.
    for (auto [given, stored] : {std::pair{-0.5, 0.0}, {1.5, 1.0}, {0.25, 0.25}, {std::nan(""), 0.0}}) {
        project.SetImageBlending(given);
        EXPECT_EQ(project.GetImageBlending(), stored) << given;
    }
    // A flag count that is not accepted is replaced by 0 rather than by the nearest accepted one:
    // 4 and 7 both end as 0, while 2 and 101 are stored as given.
    for (auto [given, stored] : {std::pair{2u, 2u}, {4u, 0u}, {101u, 101u}, {7u, 0u}}) {
        project.SetNumberOfFlagsToUse(given);
        EXPECT_EQ(project.GetNumberOfFlagsToUse(), stored) << given;
    }
    // The setting 100 leaves the effective count to the project: 2 flags here, and 1 once the
    // images are to be aligned. The effective value is worked out on reading, so switching
    // alignment needs no new call of the setter.
    project.SetNumberOfFlagsToUse(100);
    EXPECT_EQ(project.GetEffectiveNumberOfFlagsToUse(), 2u);
    project.SetAlignImages(true);
    EXPECT_EQ(project.GetEffectiveNumberOfFlagsToUse(), 1u);
    // Both angles are clamped instead of refused: a roll of -20 stops at -15 and a tilt of 80 at
    // 75.
    project.SetProjectRoll(-20);
    project.SetProjectTilt(80);
    EXPECT_EQ(project.GetProjectRoll(), -15);
    EXPECT_EQ(project.GetProjectTilt(), 75);
}

TEST_F(ProjectTest, SourceImageRotationKeepsOnlyQuarterTurns)
{
    CTestProject project;
    struct Case {
        int32_t given;
        bool accepted;
        int32_t stored;
    };
    // Accepted angles are multiples of 90, brought into 0 to 270: 450 - 360 = 90 and -450 + 720 =
    // 270. INT32_MIN + 218 is such a multiple close to the lower end of the type; its remainder by
    // 360 is -270, which becomes 90. The refused rows come after a row that leaves 90, so they
    // show the stored angle unchanged.
    const Case cases[] = {{-90, true, 270}, {450, true, 90}, {-450, true, 270}, {-720, true, 0},
                          {INT32_MIN + 218, true, 90}, {45, false, 90}, {-100, false, 90}, {180, true, 180}};
    project.SetSourceImageRotation(90);
    for (const Case& c : cases) {
        EXPECT_EQ(project.SetSourceImageRotation(c.given), c.accepted) << c.given;
        EXPECT_EQ(project.GetSourceImageRotation(), c.stored) << c.given;
        if (!c.accepted) project.SetSourceImageRotation(90);
    }
}

TEST_F(ProjectTest, TurningTheSourceImagesMovesTheirFlagLocations)
{
    CTestProject project;
    SetNumbers(project, {Column(0)});
    CImage* image = project.GetImage(0);
    // The turn needs the image size to work out the new coordinates, so it is set before the first
    // rotation.
    image->SetOriginalSize(100, 50);
    CFlag* flag = project.GetFlags().GetOrAddFlag(CFlagID(Column(0), 0));
    CFlagLocation* location = flag->AddLocation(image->GetSerialNumber(), {0, 0});

    const struct {
        int32_t angle;
        CDoublePoint expected;
    } steps[] = {{90, {49, 0}}, {180, {99, 49}}, {0, {0, 0}}, {270, {0, 99}}, {0, {0, 0}}};
    // The angles are absolute, so each step turns the image from wherever the previous one left
    // it. Coordinates are pixel indices, hence the 1 taken off: in the 100 by 50 image the corner
    // (0, 0) goes to x = 50 - 1 = 49 at 90 degrees, to (99, 49) at 180 and to y = 100 - 1 = 99 at
    // 270. The held pointer is read again after each turn, so the location must be updated in
    // place.
    for (const auto& step : steps) {
        project.SetSourceImageRotation(step.angle);
        EXPECT_EQ(location->GetX(), step.expected.x) << step.angle;
        EXPECT_EQ(location->GetY(), step.expected.y) << step.angle;
    }
}

TEST_F(ProjectTest, EffectiveLensRollAndTiltFollowTheSwitches)
{
    CTestProject project;
    project.GetLens()->SetRoll(3);
    project.GetLens()->SetTilt(-4);
    project.SetProjectRoll(-7);
    project.SetProjectTilt(12);
    // With both switches off the angles come from the lens. Either switch alone is enough to make
    // the project's own angles count, which is why the first is turned off again before the second
    // is tried.
    EXPECT_EQ(project.GetEffectiveLens(), project.GetLens());
    EXPECT_EQ(project.GetEffectiveRoll(), 3);
    EXPECT_EQ(project.GetEffectiveTilt(), -4);
    project.SetOverwriteFirstImagePosition(true);
    EXPECT_EQ(project.GetEffectiveRoll(), -7);
    project.SetOverwriteFirstImagePosition(false);
    project.SetTiltRollOverwriteStockLens(true);
    EXPECT_EQ(project.GetEffectiveTilt(), 12);

    // Without a lens the lens's angles are 0, never a missing value.
    project.SetTiltRollOverwriteStockLens(false);
    project.SetLens(nullptr);
    EXPECT_EQ(project.GetEffectiveRoll(), 0);
    EXPECT_EQ(project.GetEffectiveTilt(), 0);
    EXPECT_EQ(project.GetEffectiveLens(), nullptr);

    // In this mosaic project the lens takes effect only when it has something to correct: with no
    // distortion set the effective lens is null, with K1 at 3 it is the project's lens, and
    // switching the correction lens off makes it null again although the distortion remains.
    CTestProject mosaic(PT_MOSAIC_STITCHING);
    mosaic.outputProjection = 2;
    EXPECT_EQ(mosaic.GetEffectiveLens(), nullptr);
    mosaic.GetLens()->GetDistortion().SetK1(3);
    EXPECT_EQ(mosaic.GetEffectiveLens(), mosaic.GetLens());
    mosaic.SetUseCorrectionLens(false);
    EXPECT_EQ(mosaic.GetEffectiveLens(), nullptr);
}

TEST_F(ProjectTest, LoadingALensWithoutANameResetsTheLens)
{
    CTestProject project;
    project.GetLens()->SetFieldOfView(20);
    CError report;
    EXPECT_TRUE(project.LoadLensByName("", report));
    EXPECT_DOUBLE_EQ(project.GetLens()->GetFieldOfView(), CLens().GetFieldOfView());
}

TEST_F(ProjectTest, ReducedImageSizeAndPreviewFollowOptionsAndResult)
{
    CTestProject plain;
    EXPECT_EQ(plain.GetReducedImageSize(), 315);
    // The options reach the project through the overridden getter, so the resolution set here
    // decides the size: 3 gives 450, where the plain project gave 315.
    CProjectWithOptions stitching;
    stitching.options.SetResolution(3);
    EXPECT_EQ(stitching.GetReducedImageSize(), 450);

    EXPECT_EQ(plain.GetPreviewImage(), nullptr);
    // The preview depends on the result: without a bitmap there is none, and with one the first
    // request creates it. Later requests return the same object, so callers may compare the
    // pointers.
    plain.GetResult().bitmap = MakeGradient(8, 4);
    CImage* preview = plain.GetPreviewImage();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetSerialNumber(), kPreviewImageSerial);
    EXPECT_TRUE(preview->HasBitmap());
    EXPECT_EQ(plain.GetPreviewImage(), preview);
    // Found by its serial only once it has a file.
    EXPECT_EQ(plain.FindImage(kPreviewImageSerial), nullptr);
    CError report;
    // Removal accepts the preview's serial even though FindImage did not find it. The check then
    // uses GetExistingPreviewImage, because GetPreviewImage creates a preview when the result has
    // a bitmap.
    EXPECT_TRUE(plain.RemoveImage(kPreviewImageSerial));
    EXPECT_EQ(plain.GetExistingPreviewImage(), nullptr);
}

TEST_F(ProjectTest, InsertingATakenNumberRenumbersTheImagesAfterIt)
{
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<CImageNumber> numbers;
        std::vector<std::string> expected;
    };
    // A taken number pushes its holder on along the row, and each image hit moves on in turn. In
    // the last case the second A1 moves the first to A2 and the old A2 to A3, while B1 in the
    // other row stays. When the grid has one column and several rows the push goes down instead,
    // so the second B1 leads to C1 and D1.
    const Case cases[] = {
        {"order", PT_PANORAMA_STITCHING_1_ROW, {Column(2), Column(0), Column(1)}, {"1", "2", "3"}},
        {"one row", PT_PANORAMA_STITCHING_1_ROW, {Column(0), Column(1), Column(2), Column(1)}, {"1", "2", "3", "4"}},
        {"one column of several rows", PT_PANORAMA_STITCHING_N_ROWS,
         {CImageNumber(0, 0), CImageNumber(1, 0), CImageNumber(2, 0), CImageNumber(1, 0)}, {"A1", "B1", "C1", "D1"}},
        {"several rows and columns", PT_PANORAMA_STITCHING_N_ROWS,
         {CImageNumber(0, 0), CImageNumber(0, 1), CImageNumber(1, 0), CImageNumber(0, 0)}, {"A1", "A2", "A3", "B1"}},
    };
    for (const Case& c : cases) {
        CTestProject project(c.type);
        SetNumbers(project, c.numbers);
        EXPECT_EQ(Texts(project), c.expected) << c.name;
    }
    // The new image takes the number; the one that held it moves on.
    CTestProject project;
    SetNumbers(project, {Column(0), Column(1), Column(2)});
    CImage* old = project.GetImage(1);
    auto added = MakeCounted<CImage>(&project);
    // The number has to be set before the insertion, since it tells InsertImage where the image
    // goes.
    added->SetImageNumber(Column(1));
    ASSERT_TRUE(project.InsertImage(added.Get()));
    EXPECT_EQ(project.GetImage(1), added.Get());
    EXPECT_EQ(project.GetImage(2), old);
    EXPECT_EQ(project.GetColumnCount(), 4u);
}

TEST_F(ProjectTest, AChangeThatWouldPushAnImagePastTheLastColumnIsRefusedWhole)
{
    CTestProject project(PT_PANORAMA_STITCHING_N_ROWS);
    // Column indices end at 99, shown as "A100". A new image at index 98 would push 98 to 99 and
    // 99 to 100, which does not exist, so the list cannot be taken over.
    SetNumbers(project, {CImageNumber(0, 98), CImageNumber(0, 99), CImageNumber(1, 0)});
    const std::vector<std::string> before = Files(project);
    const CSerialNumber kept = project.GetImage(0)->GetSerialNumber();

    std::vector<CImageListEntry> entries;
    project.GetImageList(entries);
    entries.emplace_back("/photos/new.jpg", CImageNumber(0, 98), kNoImageSerial);
    CError report;
    // The refusal must come before anything is changed: the files, the texts and the serial of the
    // first image are all compared with their state before the call.
    EXPECT_FALSE(project.SetImages(entries, report));
    EXPECT_EQ(report.GetErrorId(), kMessageImageGridFull);
    EXPECT_EQ(Files(project), before);
    EXPECT_EQ(Texts(project), (std::vector<std::string>{"A99", "A100", "B1"}));
    EXPECT_EQ(project.GetImage(0)->GetSerialNumber(), kept);

    // A single insertion obeys the same limit: index 99 is taken and its holder has nowhere to go,
    // so the count stays at 3.
    auto added = MakeCounted<CImage>(&project);
    added->SetImageNumber(CImageNumber(0, 99));
    EXPECT_FALSE(project.InsertImage(added.Get()));
    EXPECT_EQ(project.GetImageCount(), 3);
}

TEST_F(ProjectTest, SplitImagesIntoGridLaysEntriesOutByRows)
{
    struct Case {
        uint32_t type;
        int32_t rows;
        int32_t expectedRows;
        int32_t expectedColumns;
        uint32_t lastRow, lastColumn;
    };
    // With several rows the column count is rounded up: 7 entries in 3 rows need 3 columns, and
    // the last entry, index 6, lands in row 6 / 3 = 2, column 0. A row count of 0 is raised to 1.
    // The one-row and one-column types leave the given row count as it is and put all entries
    // along the column index, so the last one is at column 6.
    const Case cases[] = {
        {PT_PANORAMA_STITCHING_N_ROWS, 3, 3, 3, 2, 0},
        {PT_PANORAMA_STITCHING_N_ROWS, 0, 1, 7, 0, 6},
        {PT_PANORAMA_STITCHING_N_ROWS, 7, 7, 1, 6, 0},
        {PT_PANORAMA_STITCHING_1_ROW, 3, 3, 7, 0, 6},
        {PT_PANORAMA_STITCHING_1_COL, 5, 5, 7, 0, 6},
    };
    for (const Case& c : cases) {
        CTestProject project(c.type);
        std::vector<CImageListEntry> entries(7);
        // The entries start at row 9, column 9, which no case expects, so an entry that was not
        // given a new number would show.
        for (auto& entry : entries) entry.imageNumber = CImageNumber(EImageNumberKind::RowColumn, 9, 9);
        // The row count goes in as a wish and comes back as the value used; the column count is
        // purely a result.
        int32_t rows = c.rows;
        int32_t columns = 0;
        project.SplitImagesIntoGrid(entries, rows, columns);
        EXPECT_EQ(rows, c.expectedRows) << c.type << " " << c.rows;
        EXPECT_EQ(columns, c.expectedColumns) << c.type << " " << c.rows;
        EXPECT_EQ(entries[6].imageNumber.GetRowIndex(), c.lastRow) << c.type << " " << c.rows;
        EXPECT_EQ(entries[6].imageNumber.GetColumnIndex(), c.lastColumn) << c.type << " " << c.rows;
        EXPECT_EQ(entries[6].imageNumber.GetKind(), EImageNumberKind::RowColumn);
    }
}

TEST_F(ProjectTest, GridSizeFollowsTheImagesAndTheOneColumnTypeReportsItTurned)
{
    CTestProject rows(PT_PANORAMA_STITCHING_N_ROWS);
    SetNumbers(rows, {CImageNumber(0, 0), CImageNumber(0, 1), CImageNumber(0, 2), CImageNumber(1, 0)});
    EXPECT_EQ(rows.GetRowCount(), 2u);
    EXPECT_EQ(rows.GetColumnCount(), 3u);

    CTestProject column(PT_PANORAMA_STITCHING_1_COL);
    // The images are numbered along the column index, yet the grid is reported as 3 rows by 1
    // column. Once the type is one row, the same numbers read as 1 row by 3 columns.
    SetNumbers(column, {Column(0), Column(1), Column(2)});
    EXPECT_EQ(column.GetRowCount(), 3u);
    EXPECT_EQ(column.GetColumnCount(), 1u);
    CError report;
    EXPECT_TRUE(column.SetProjectType(PT_PANORAMA_STITCHING_1_ROW, report));
    EXPECT_EQ(column.GetRowCount(), 1u);
    EXPECT_EQ(column.GetColumnCount(), 3u);
    // With these images in place, going back from one row to one column is refused, whereas
    // setting the type the project already has succeeds.
    EXPECT_FALSE(column.SetProjectType(PT_PANORAMA_STITCHING_1_COL, report));
    EXPECT_TRUE(column.SetProjectType(PT_PANORAMA_STITCHING_1_ROW, report));
}

TEST_F(ProjectTest, NeighboursAndDistancesWrapAcrossTheSeamOnlyWith360)
{
    CTestProject project;
    std::vector<CImageNumber> numbers;
    for (uint32_t i = 0; i < 8; ++i) numbers.push_back(Column(i));
    SetNumbers(project, numbers);

    struct Case {
        bool wrap;
        uint32_t column;
        int32_t direction;
        int32_t index;
    };
    // An index of -1 means there is no image in that direction. With wrapping, the left neighbour
    // of column 0 is column 7 and the right neighbour of 7 is 0; inner columns have the same
    // neighbours either way.
    const Case cases[] = {{true, 0, kGridLeft, 7}, {true, 7, kGridRight, 0}, {true, 3, kGridRight, 4},
                          {false, 0, kGridLeft, -1}, {false, 7, kGridRight, -1}, {false, 3, kGridUp, -1},
                          {false, 3, kGridLeft, 2}};
    for (const Case& c : cases) {
        project.SetWrapping360(c.wrap);
        EXPECT_EQ(project.GetNeighbourImageIndex(Column(c.column), c.direction), c.index)
            << c.wrap << " " << c.column << " " << c.direction;
    }
    project.SetWrapping360(false);
    // GetNeighbourNumber is plain arithmetic without a check: left of column 0 the unsigned index
    // runs below zero to UINT32_MAX. GetNeighbourImageNumber looks for an image and answers with
    // the Unknown kind when there is none.
    EXPECT_EQ(project.GetNeighbourNumber(Column(0), kGridLeft).GetColumnIndex(), UINT32_MAX);
    EXPECT_EQ(project.GetNeighbourImageNumber(Column(7), kGridRight).GetKind(), EImageNumberKind::Unknown);
    EXPECT_EQ(project.GetImageDistance(Column(0), Column(7)), 7u);
    project.SetWrapping360(true);
    // Across the seam the shorter way counts: from 0 to 7 it is 8 - 7 = 1 instead of 7. Columns 1
    // and 5 are 4 apart both ways round.
    EXPECT_EQ(project.GetImageDistance(Column(0), Column(7)), 1u);
    EXPECT_EQ(project.GetImageDistance(Column(1), Column(5)), 4u);

    // A one-column panorama is numbered along the column index: up and down walk it.
    CTestProject column(PT_PANORAMA_STITCHING_1_COL);
    SetNumbers(column, {Column(0), Column(1), Column(2)});
    column.SetWrapping360(true);
    EXPECT_EQ(column.GetNeighbourImageIndex(Column(0), kGridUp), 2);
    EXPECT_EQ(column.GetNeighbourImageIndex(Column(2), kGridDown), 0);
    // Wrapping joins the ends of the column alone, so there is still no neighbour to the left.
    EXPECT_EQ(column.GetNeighbourImageIndex(Column(1), kGridLeft), -1);
}

TEST_F(ProjectTest, RemovingImagesRenumbersTheRestAndTheirFlagsFollow)
{
    CTestProject project;
    EXPECT_EQ(project.GetLastImageNumber().GetKind(), EImageNumberKind::Unknown);
    SetNumbers(project, {Column(0), Column(1), Column(2)});
    CImage* first = project.GetImage(0);
    CImage* third = project.GetImage(2);
    // The serial is copied now because it is used after the removal, when the image itself need no
    // longer exist.
    const CSerialNumber firstSerial = first->GetSerialNumber();
    project.GetFlags().GetOrAddFlag(CFlagID(Column(2), 4))->AddLocation(third->GetSerialNumber(), {1, 1});
    // This flag is named after the image about to go but also has a location in the third one.
    // That location does not save it: the flag is dropped whole, leaving a flag count of 1.
    CFlag* shared = project.GetFlags().GetOrAddFlag(CFlagID(Column(0), 1));
    shared->AddLocation(firstSerial, {2, 2});
    shared->AddLocation(third->GetSerialNumber(), {3, 3});

    ASSERT_TRUE(project.RemoveImage(firstSerial));
    EXPECT_EQ(Texts(project), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(project.GetImage(1), third);
    // The flag named after the third image now carries its new number; the location in the removed
    // image is gone, and so is the flag named after it (its number lies outside the grid).
    EXPECT_NE(project.GetFlags().FindLocation(CFlagID(Column(1), 4), third->GetSerialNumber()), nullptr);
    EXPECT_EQ(project.GetFlags().FindFlag(CFlagID(Column(0), 1)), nullptr);
    EXPECT_EQ(project.GetFlags().GetFlagCount(), 1u);
    // The serial is no longer known, so a second removal reports false.
    EXPECT_FALSE(project.RemoveImage(firstSerial));

    ASSERT_TRUE(project.RemoveImage(project.GetImage(0)->GetSerialNumber()));
    ASSERT_TRUE(project.RemoveImage(third->GetSerialNumber()));
    EXPECT_EQ(project.GetImageCount(), 0);
    EXPECT_EQ(project.GetImage(0), nullptr);
}

TEST_F(ProjectTest, FlagChecksReportLocationsInGoneImagesAndNeedABoundSet)
{
    CTestProject project;
    CError report;
    // Before any images are set the check cannot run and returns false; the same call succeeds
    // further down, after SetNumbers.
    EXPECT_FALSE(project.CheckFlags(kCheckFlagsDefault, report));
    SetNumbers(project, {Column(0), Column(1)});
    project.GetFlags().GetOrAddFlag(CFlagID(Column(0), 0))->AddLocation(CSerialNumber(0x7FFFFFF0), {});
    // Mode 1 reports without repairing: the location in the missing image gives one warning and is
    // still there afterwards. The default mode removes it but keeps the flag, now without
    // locations.
    EXPECT_TRUE(project.CheckFlags(1, report));
    EXPECT_EQ(report.GetWarningCount(), 1u);
    EXPECT_EQ(report.GetWarningIdAt(0), 10223);
    EXPECT_EQ(project.GetFlags().FindFlag(CFlagID(Column(0), 0))->GetLocations().size(), 1u);
    EXPECT_TRUE(project.CheckFlags(kCheckFlagsDefault, report));
    EXPECT_TRUE(project.GetFlags().FindFlag(CFlagID(Column(0), 0))->GetLocations().empty());
}

TEST_F(ProjectTest, CloneKeepsEverythingInObjectsOfItsOwn)
{
    Testing::CTempFolder temp;
    CProjectWithOptions project(PT_PANORAMA_STITCHING_N_ROWS);
    SetNumbers(project, {CImageNumber(0, 0), CImageNumber(0, 1), CImageNumber(1, 0)});
    project.GetImage(1)->GetPosition().SetRoll(5);
    project.SetAntiAliasing(false);
    project.SetImageBlending(0.7);
    project.SetMainRow(1);
    project.SetProjectPath("/photos/p.xqv");
    project.SetProjectRoll(-3.5);
    project.SetSourceImageRotation(180);
    project.GetLens()->SetFieldOfView(33);
    project.GetFlags().GetOrAddFlag(CFlagID(CImageNumber(0, 1), 2))->AddLocation(project.GetImage(1)->GetSerialNumber(), {4, 5});
    project.GetResult().bitmap = MakeGradient(4, 4);
    // Called for its side effect: it creates the preview from the result bitmap, so that there is
    // one to clone.
    project.GetPreviewImage();

    CSmartPtr<CProject> clone = project.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->GetAntiAliasing());
    EXPECT_DOUBLE_EQ(clone->GetImageBlending(), 0.7);
    EXPECT_EQ(clone->GetMainRow(), 1);
    EXPECT_EQ(clone->GetProjectPath().GetFullPath(), "/photos/p.xqv");
    EXPECT_EQ(clone->GetProjectRoll(), -3.5);
    EXPECT_EQ(clone->GetSourceImageRotation(), 180);
    EXPECT_EQ(clone->GetResult().bitmap, project.GetResult().bitmap);
    EXPECT_EQ(clone->GetRowCount(), 2u);
    ASSERT_EQ(clone->GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        // The clone's images are separate objects that point back to the clone, but they keep
        // their serials. Flag locations refer to serials, so they would lose their images if the
        // clone handed out new ones.
        EXPECT_NE(clone->GetImage(i), project.GetImage(i));
        EXPECT_EQ(clone->GetImage(i)->GetProject(), clone.Get());
        EXPECT_EQ(clone->GetImage(i)->GetSerialNumber(), project.GetImage(i)->GetSerialNumber());
        EXPECT_EQ(clone->GetImage(i)->GetFilePath(), project.GetImage(i)->GetFilePath());
        EXPECT_TRUE(clone->GetImage(i)->GetImageNumber() == project.GetImage(i)->GetImageNumber());
    }
    EXPECT_EQ(clone->GetImage(1)->GetPosition().GetRoll(), 5);
    ASSERT_NE(clone->GetLens(), nullptr);
    EXPECT_NE(clone->GetLens(), project.GetLens());
    EXPECT_DOUBLE_EQ(clone->GetLens()->GetFieldOfView(), 33);
    // Changing the clone's lens must leave the original at 33, which would fail if the two shared
    // one lens.
    clone->GetLens()->SetFieldOfView(40);
    EXPECT_DOUBLE_EQ(project.GetLens()->GetFieldOfView(), 33);
    // The serial comes from the original image on purpose: finding the location with it shows that
    // serials and flags still match in the clone.
    CFlagLocation* location =
        clone->GetFlags().FindLocation(CFlagID(CImageNumber(0, 1), 2), project.GetImage(1)->GetSerialNumber());
    ASSERT_NE(location, nullptr);
    EXPECT_NE(location, project.GetFlags().FindLocation(CFlagID(CImageNumber(0, 1), 2),
                                                         project.GetImage(1)->GetSerialNumber()));
    // GetExistingPreviewImage creates nothing, so a preview found here was really cloned and not
    // made on request.
    ASSERT_NE(clone->GetExistingPreviewImage(), nullptr);
    EXPECT_NE(clone->GetExistingPreviewImage(), project.GetExistingPreviewImage());
    EXPECT_EQ(clone->GetExistingPreviewImage()->GetSerialNumber(), kPreviewImageSerial);

    // A project without a lens clones into one without a lens.
    project.SetLens(nullptr);
    EXPECT_EQ(project.Clone()->GetLens(), nullptr);
}

TEST_F(ProjectTest, NegativeProjectAnglesSurviveSavingAndLoadingWithoutDrifting)
{
    const char* key = "Settings\\Options\\Test angles";
    struct Case {
        double roll, tilt;
        int32_t storedRoll, storedTilt;
    };
    // The angles are stored as whole hundredths of a degree, rounded to the nearest: -1.23 becomes
    // -123, while -1.235 and 1.235 become -124 and 124. Values below half a hundredth end as 0,
    // and -15 and -75 lie on the ends of their ranges.
    const Case cases[] = {{-1.23, -45.67, -123, -4567}, {-1.235, 1.235, -124, 124}, {-15, -75, -1500, -7500},
                          {0.004, -0.004, 0, 0}};
    for (const Case& c : cases) {
        CTestProject project;
        project.SetProjectRoll(c.roll);
        project.SetProjectTilt(c.tilt);
        // Each round starts from the angles the previous one loaded, so an error of a hundredth
        // per save would add up and show by the third.
        for (int round = 0; round < 3; ++round) {
            project.SaveProjectRollAndTilt(key);
            EXPECT_EQ(int32_t(GetConfiguration().ReadInt(kConfigCurrentUser, key, "first image roll", 0)), c.storedRoll);
            EXPECT_EQ(int32_t(GetConfiguration().ReadInt(kConfigCurrentUser, key, "first image tilt", 0)), c.storedTilt);
            CTestProject loaded;
            loaded.LoadProjectRollAndTilt(key);
            EXPECT_DOUBLE_EQ(loaded.GetProjectRoll(), c.storedRoll / 100.0) << c.roll;
            EXPECT_DOUBLE_EQ(loaded.GetProjectTilt(), c.storedTilt / 100.0) << c.tilt;
            project.SetProjectRoll(loaded.GetProjectRoll());
            project.SetProjectTilt(loaded.GetProjectTilt());
        }
    }
    // Missing values keep the current angles; stored ones out of range are clamped.
    CTestProject project;
    project.SetProjectRoll(2);
    project.LoadProjectRollAndTilt("Settings\\Options\\Nothing here");
    EXPECT_EQ(project.GetProjectRoll(), 2);
    // This stands for -20 degrees, beyond the limit, so loading must clamp it to -15 just as the
    // setter does.
    GetConfiguration().WriteInt(kConfigCurrentUser, key, "first image roll", -2000);
    project.LoadProjectRollAndTilt(key);
    EXPECT_EQ(project.GetProjectRoll(), -15);
}

TEST_F(ProjectTest, DistortionSettingsRoundTripAndMissingValuesKeepTheCurrentOnes)
{
    const char* key = "Settings\\Options\\Test lens";
    CLensDistortion distortion;
    distortion.SetK1(-4);
    distortion.SetK2(2);
    distortion.SetK3(1);
    // Both functions are static, so the settings can be saved and loaded without a project.
    // Loading goes into a fresh object, so the three values, the negative one included, must come
    // from the configuration.
    CProject::SaveDistortionSettings(distortion, key);
    CLensDistortion loaded;
    CProject::LoadDistortionSettings(loaded, key);
    EXPECT_EQ(loaded.GetK1(), -4);
    EXPECT_EQ(loaded.GetK2(), 2);
    EXPECT_EQ(loaded.GetK3(), 1);
    // Nothing was stored under the second key, so the value already in the object has to survive
    // the load instead of falling to 0.
    CLensDistortion kept;
    kept.SetK2(3);
    CProject::LoadDistortionSettings(kept, "Settings\\Options\\No lens");
    EXPECT_EQ(kept.GetK2(), 3);
}

} // namespace
