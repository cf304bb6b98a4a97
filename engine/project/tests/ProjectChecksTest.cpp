/*
 * Exercises the checks a project makes before it runs: whether its images can be used together,
 * whether flag locations lie inside their images, and whether the work is done in 8 or 16 bits.
 * The fixture writes small raw pictures into a temporary folder and builds an image list from
 * their paths; a test then calls one check and reads the message numbers or the state left in the
 * project. The size given in the list is independent of the picture in the file, which is 8 x 6,
 * and the flag tests depend on the listed size alone.
 */
#include "ProjectTestSupport.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Vantor;
using namespace ProjectTesting;

namespace {

CImageNumber Column(uint32_t column) { return CImageNumber(EImageNumberKind::Number, 0, column); }

// Keeps the order of the report, so a case that expects two errors, such as 10027 before 10061,
// also fixes which check speaks first.
std::vector<int32_t> Errors(const CError& report)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < report.GetErrorCount(); ++i) ids.push_back(report.GetErrorIdAt(i));
    return ids;
}

class ProjectChecksTest : public ::testing::Test {
protected:
    void SetUp() override { RawLibrary(); }

    // A raw file of the kind; an empty kind stands for a file that does not exist.
    std::string File(int32_t kind)
    {
        // The counter gives each call its own name, so two images of one kind are still two files.
        // It advances for kind 0 too, where the path is returned without a file behind it.
        const std::string path = (temp.Path() / ("image" + std::to_string(files++) + ".qvr")).string();
        if (kind != 0) WriteRawFile(path, *MakeGradient(8, 6, PixelKind(kind)));
        return path;
    }
    // One image a column, each of the size, in the given files.
    void SetImages(CProject& project, const std::vector<std::string>& paths, int32_t width = 100, int32_t height = 80)
    {
        std::vector<CImageListEntry> entries;
        for (size_t i = 0; i < paths.size(); ++i) {
            entries.emplace_back(paths[i], Column(uint32_t(i)), kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        ASSERT_TRUE(project.SetImages(entries, report));
    }
    // The flag is keyed by the image number and its location by the serial number, both taken from
    // the same image. The images must be set first, as the image found is used without a null
    // check.
    CFlagLocation* AddLocation(CProject& project, int32_t image, uint32_t flag, CDoublePoint point)
    {
        CImage* target = project.GetImage(image);
        return project.GetFlags().GetOrAddFlag(CFlagID(target->GetImageNumber(), flag))->AddLocation(target->GetSerialNumber(), point);
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    int files = 0;
};

} // namespace

TEST_F(ProjectChecksTest, CheckBeforeExecutionReportsProjectsThatCannotRun)
{
    const int32_t rgb8 = kPixelRGBA8, rgb16 = kPixelRGBA16, grey16 = kPixelGrey16;
    // An empty error list means the project may run. The kinds 8 bits, 16 bits and no file give
    // 10028 in a plain row but nothing in a wrapping row, so the wrapping cases pin that the walk
    // over the pictures is not made there.
    struct SCase {
        const char* name;
        uint32_t type;
        bool wrapping;
        std::vector<int32_t> kinds; // 0: no file
        std::vector<int32_t> errors;
    } cases[] = {
        {"no images", PT_PANORAMA_STITCHING_1_ROW, false, {}, {10027}},
        {"no images, wrapping", PT_PANORAMA_STITCHING_1_ROW, true, {}, {10027, 10061}},
        {"one image without a file", PT_PANORAMA_STITCHING_1_ROW, false, {0}, {}},
        {"two colour images of one depth", PT_PANORAMA_STITCHING_1_ROW, false, {rgb8, rgb8}, {}},
        {"8 and 16 bits", PT_PANORAMA_STITCHING_1_ROW, false, {rgb8, rgb16}, {10028}},
        {"grey and colour of one depth", PT_MOSAIC_STITCHING, false, {grey16, rgb8}, {10028}},
        {"first without a file", PT_PANORAMA_STITCHING_1_ROW, false, {0, rgb8}, {10096}},
        {"second without a file", PT_PANORAMA_STITCHING_1_ROW, false, {rgb8, 0, rgb16}, {10096}},
        {"walk stops at the first error", PT_PANORAMA_STITCHING_1_ROW, false, {rgb8, rgb16, 0}, {10028}},
        {"wrapping row of 2", PT_PANORAMA_STITCHING_1_ROW, true, {rgb8, rgb8}, {10061}},
        {"wrapping row of 3, depths differ", PT_PANORAMA_STITCHING_1_ROW, true, {rgb8, rgb16, 0}, {}},
        {"wrapping column of 3", PT_PANORAMA_STITCHING_1_COL, true, {rgb8, rgb8, rgb8}, {}},
        {"wrapping column of 2", PT_PANORAMA_STITCHING_1_COL, true, {rgb8, rgb8}, {10061}},
        {"wrapping several rows, 3 columns", PT_PANORAMA_STITCHING_N_ROWS, true, {rgb8, rgb8, rgb8}, {}},
        {"wrapping mosaic", PT_MOSAIC_STITCHING, true, {rgb8, rgb8, rgb8}, {10061}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestProject project(c.type);
        std::vector<std::string> paths;
        for (int32_t kind : c.kinds) paths.push_back(File(kind));
        SetImages(project, paths);
        project.SetWrapping360(c.wrapping);
        CError report;
        project.CheckBeforeExecution(report);
        EXPECT_EQ(Errors(report), c.errors);
        EXPECT_FALSE(report.HasWarnings());
        if (c.errors == std::vector<int32_t>{10096}) {
            // The image, its file and why the file gives no picture.
            const size_t unreadable = size_t(std::find(c.kinds.begin(), c.kinds.end(), 0) - c.kinds.begin());
            const std::string text = report.GetErrorText(0);
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test. Images are counted from 1 in the text: index 0 is "Image 1".
            EXPECT_EQ(text.rfind("Image " + std::to_string(unreadable + 1) + " cannot be used: its picture \"" +
                                     paths[unreadable] + "\" could not be read. The picture",
                                 0),
                      0u)
                << text;
            // The words after this depend on the operating system, so the comparison ends before
            // them.
            EXPECT_NE(text.find("could not be opened. The system's reason: "), std::string::npos) << text;
        }
    }
}

TEST_F(ProjectChecksTest, FlagLocationsOutsideTheirImageMoveInsideWithAWarning)
{
    // A coordinate outside the image goes to an eighth of the size from the border it crossed, cut
    // to a whole number: 100 / 8 = 12.5 gives 12 and 87.5 gives 87. The other coordinate stays, as
    // the 20 in the first case does.
    struct SCase {
        CDoublePoint point;
        CDoublePoint expected;
    } cases[] = {
        {{-5, 20}, {12, 20}},   // 100 / 8
        {{130, 90}, {87, 70}},  // 7 * 100 / 8, 7 * 80 / 8
        {{100, 80}, {100, 80}}, // on the border: stays
        {{0, 0}, {0, 0}},
        {{50, -0.5}, {50, 10}},
    };
    CTestProject project;
    // The test writes no such file; the bounds come from the 100 x 80 in the list entry.
    SetImages(project, {"/photos/a.jpg"});
    std::vector<CFlagLocation*> locations;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        locations.push_back(AddLocation(project, 0, i, cases[i].point));
        // Both bits are set beforehand, so a moved location shows by its state of 0 and an
        // untouched one by keeping them.
        locations.back()->SetState(kFlagLocationExecuted | kFlagLocationShown);
    }

    CError report;
    EXPECT_TRUE(project.CheckFlags(kCheckFlagsDefault, report));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(locations[i]->GetPosition().x, cases[i].expected.x);
        EXPECT_EQ(locations[i]->GetPosition().y, cases[i].expected.y);
        const bool moved = cases[i].expected.x != cases[i].point.x || cases[i].expected.y != cases[i].point.y;
        EXPECT_EQ(locations[i]->GetState(), moved ? 0u : kFlagLocationExecuted | kFlagLocationShown);
    }
    // The first, second and last cases move, one warning each; the second leaves on both axes and
    // still counts once.
    ASSERT_EQ(report.GetWarningCount(), 3u);
    EXPECT_EQ(report.GetWarningIdAt(0), 10221);
    const std::string flag = project.GetFlags().FindFlag(CFlagID(Column(0), 0))->GetKey().GetText();
    EXPECT_EQ(std::string(report.GetWarningText(0)), "The flag " + flag + " lay outside the image 1 and was moved inside it.");
    EXPECT_FALSE(report.HasErrors());
}

TEST_F(ProjectChecksTest, FlagLocationsAreCheckedAgainstTheTurnedSizeAndKeptWhenTheSizeIsUnknown)
{
    CTestProject project;
    SetImages(project, {"/photos/a.jpg"}, 100, 80);
    ASSERT_TRUE(project.SetSourceImageRotation(90)); // seen as 80 x 100
    // Against 80 x 100 only x is outside and becomes 7 * 80 / 8 = 70. Against the unturned 100 x
    // 80 it would be y that moved, so the test tells the two sizes apart.
    CFlagLocation* location = AddLocation(project, 0, 0, {90, 95});
    CError report;
    project.CheckFlags(kCheckFlagsDefault, report);
    EXPECT_EQ(location->GetPosition().x, 70);
    EXPECT_EQ(location->GetPosition().y, 95);

    CTestProject unknown;
    // A size of 0 x 0 means unknown. Taken literally it would put the point outside and move it.
    SetImages(unknown, {"/photos/b.jpg"}, 0, 0);
    CFlagLocation* kept = AddLocation(unknown, 0, 0, {40, 30});
    CError quiet;
    EXPECT_TRUE(unknown.CheckFlags(kCheckFlagsDefault, quiet));
    EXPECT_EQ(kept->GetPosition().x, 40);
    EXPECT_EQ(kept->GetPosition().y, 30);
    EXPECT_FALSE(quiet.HasWarnings());
}

TEST_F(ProjectChecksTest, ValidateChecksTheFlagsOnlyWhenTheProjectCanRun)
{
    CTestProject failing;
    SetImages(failing, {File(kPixelRGBA8), File(kPixelRGBA16)});
    CFlagLocation* outside = AddLocation(failing, 0, 0, {-5, 20});
    CError report;
    failing.Validate(report);
    EXPECT_EQ(Errors(report), std::vector<int32_t>{10028});
    EXPECT_EQ(outside->GetPosition().x, -5) << "flags untouched";

    CTestProject passing;
    SetImages(passing, {File(kPixelRGBA8), File(kPixelRGBA8)});
    CFlagLocation* moved = AddLocation(passing, 1, 0, {-5, 20});
    CError clean;
    passing.Validate(clean);
    EXPECT_FALSE(clean.HasErrors());
    EXPECT_FALSE(clean.HasWarnings()) << "flag messages are dropped";
    EXPECT_EQ(moved->GetPosition().x, 12);

    // Errors already in the report do not stop the flag checks.
    CError earlier;
    // Validate has to judge by the errors it adds itself; a test for any error in the report would
    // skip the flags here and leave x at -1.
    earlier.AddError(10109);
    AddLocation(passing, 0, 1, {-1, -1});
    passing.Validate(earlier);
    EXPECT_EQ(passing.GetFlags().FindLocation(CFlagID(Column(0), 1), passing.GetImage(0)->GetSerialNumber())->GetX(), 12);
}

TEST_F(ProjectChecksTest, WorkingKindIsSixteenBitsForDeepImagesOrWhenAsked)
{
    CTestProject project;
    // One colour and one grey image give a grey working kind; asking for 16 bits afterwards
    // changes the depth and leaves it grey.
    SetImages(project, {File(kPixelRGBA8), File(kPixelGrey8)});
    EXPECT_FALSE(project.HasImageAbove8Bits());
    EXPECT_EQ(project.GetWorkingPixelKind(), kPixelGrey8);
    project.SetWorkInternallyIn16Bits(true);
    EXPECT_EQ(project.GetWorkingPixelKind(), kPixelGrey16);

    CTestProject deep;
    // One image above 8 bits is enough to raise the depth, without the project being asked for it.
    SetImages(deep, {File(kPixelRGBA8), File(kPixelGrey16)});
    EXPECT_TRUE(deep.HasImageAbove8Bits());
    EXPECT_EQ(deep.GetWorkingPixelKind(), kPixelGrey16);
}
