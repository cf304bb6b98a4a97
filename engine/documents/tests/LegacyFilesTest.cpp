/*
 * Tests the conversion of older binary lens and project files to XML, mostly from end to end:
 * SLegacyLens or SLegacyProject gives the bytes, the fixture writes them to a temporary file, and
 * the converter's XML is parsed again to look up values by path. Many expected values follow from
 * the record defaults in LegacyArchiveWriter.h, so a changed default there changes results here.
 * Two table tests and two archive tests call the lower functions directly. The last tests cut
 * files short and flip bits, and check that a refused file gives the conversion error.
 */
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LegacyArchive.h"
#include "engine/documents/tests/LegacyArchiveWriter.h"
#include "engine/documents/tests/ProjectFileTestSupport.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using namespace Vantor;
using namespace LegacyTesting;
using ProjectFileTesting::ParseDocument;
using ProjectFileTesting::SParsedDocument;

// Outcome of one conversion. The text is kept even after a failure, so a test can check that
// nothing was written.
struct SConversion {
    bool converted = false;
    std::string xml;
    CError error;
    SParsedDocument document() const { return ParseDocument(xml); }
    // Gives the first value at the path. A missing element gives (none), which keeps it apart from
    // one that is present but empty.
    std::string Text(const std::string& path) const
    {
        const auto all = document().All(path);
        return all.empty() ? std::string("(none)") : all.front();
    }
    bool HasWarning(int32_t id) const
    {
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            if (error.GetWarningIdAt(i) == id) return true;
        return false;
    }
};

class LegacyFilesTest : public ::testing::Test {
protected:
    // The converter takes a path, so the bytes go through a file. The name is the same each time
    // and WriteFile replaces the content, so a test can convert several records in turn.
    SConversion ConvertProject(const std::string& bytes)
    {
        WriteFile(m_folder / "old.prj", bytes);
        SConversion result;
        std::ostringstream out;
        result.converted = ConvertLegacyProjectToXml((m_folder / "old.prj").string(), out, result.error);
        result.xml = out.str();
        return result;
    }
    SConversion ConvertLens(const std::string& bytes)
    {
        WriteFile(m_folder / "old.lens", bytes);
        SConversion result;
        std::ostringstream out;
        result.converted = ConvertLegacyLensToXml((m_folder / "old.lens").string(), out, result.error);
        result.xml = out.str();
        return result;
    }

    Testing::CTempFolder m_folder;
    // Lasts as long as the test, so that the text of a start time does not depend on the time zone
    // of the machine.
    ProjectFileTesting::CUtcTimeZone m_utc;
};

// Joins the flags of all images into one list in document order, each as ID@location, such as
// 2:0@1,101. The two lists are matched by index and the longer one is cut to the shorter.
std::vector<std::string> Flags(const SConversion& conversion)
{
    const SParsedDocument document = conversion.document();
    std::vector<std::string> flags;
    const auto ids = document.All("vantorProject/image/flag/flagID");
    const auto locations = document.All("vantorProject/image/flag/location");
    for (size_t i = 0; i < ids.size() && i < locations.size(); ++i) flags.push_back(ids[i] + "@" + locations[i]);
    return flags;
}

TEST(LegacyFieldOfView, FollowsTheFilmsLongSideAndTheLensKind)
{
    struct SCase {
        double focalLength;
        int32_t filmType;
        bool fisheye;
        double expected;
    };
    // Plain lenses use 2 atan(side / 2f) and fisheyes 4 asin(side / 4f). For 32 mm: 2 atan(36 /
    // 64) = 58.7155 degrees. For the 8 mm fisheye 36 / 32 = 1.125 has no arc sine, so it is taken
    // as 1, and 4 times 90 gives 360.
    const SCase cases[] = {
        {32, 0, false, 58.7155},   // 36 mm
        {50, 1, false, 32.1328},   // 28.8 mm
        {50, 6, false, 66.3132},   // 65.33 mm
        {20, 99, false, 83.9744},  // unknown film: 36 mm
        {16, 0, true, 136.9155},   // 4 asin(36 / 64)
        {8, 0, true, 360},         // the sine's argument clamped to 1
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(ConvertLegacyFieldOfView(c.focalLength, c.filmType, c.fisheye), c.expected, 1e-4)
            << c.focalLength << " mm, film " << c.filmType;
}

TEST(LegacyConversionTables, ProjectTypeAndNumberOfFlagsByKind)
{
    struct SCase {
        int32_t kind, vertical;
        uint32_t type;
    };
    // Kinds 1 to 3 give a different type for each direction, kind 0 gives 5 for both, and the
    // unknown kinds 6 and -1 give 0.
    for (const SCase& c : {SCase{0, 0, 5}, {0, 1, 5}, {1, 1, 6}, {1, 0, 7}, {2, 1, 1}, {2, 0, 2}, {3, 1, 3},
                           {3, 0, 4}, {4, 0, 9}, {5, 1, 7}, {6, 0, 0}, {-1, 0, 0}})
        EXPECT_EQ(ConvertLegacyProjectType(c.kind, c.vertical), c.type) << c.kind << "/" << c.vertical;

    struct SFlags {
        int32_t setting, kind, flags;
    };
    // Setting 1 gives one flag for the kinds tried here, setting 2 depends on the kind (2, 3 or
    // 0), and settings 0 and 3 give none.
    for (const SFlags& c : {SFlags{1, 0, 1}, {1, 4, 1}, {2, 0, 2}, {2, 1, 3}, {2, 4, 0}, {0, 0, 0}, {3, 1, 0}})
        EXPECT_EQ(ConvertLegacyNumberOfFlags(c.setting, c.kind), c.flags) << c.setting << "/" << c.kind;
}

TEST_F(LegacyFilesTest, LensVersionsTwoAndThreeConvertAndOthersFail)
{
    SLegacyLens lens;
    lens.horizontal = 2.5;
    lens.vertical = -3;
    lens.halfK2 = 12; // a stock lens keeps it unlimited
    lens.tilt = 4;

    lens.version = 3;
    SConversion three = ConvertLens(lens.Bytes());
    ASSERT_TRUE(three.converted) << three.error.GetErrorText();
    EXPECT_EQ(three.Text("vantorLens/name"), "Old lens");
    EXPECT_EQ(three.Text("vantorLens/description"), "Made long ago");
    EXPECT_EQ(three.Text("vantorLens/tilt"), "4");
    EXPECT_EQ(three.Text("vantorLens/K2"), "24");
    EXPECT_EQ(three.Text("vantorLens/mfov"), "58.7155");
    EXPECT_EQ(three.Text("vantorLens/type"), "(none)");
    EXPECT_EQ(three.Text("vantorLens/horizontalMisalignment"), "2.5");
    EXPECT_EQ(three.Text("vantorLens/verticalMisalignment"), "-3");

    // Only the version number changes; the bytes still hold 2.5 and -3, so the missing elements
    // show that the converter drops the misalignment of version 2.
    lens.version = 2;
    SConversion two = ConvertLens(lens.Bytes());
    ASSERT_TRUE(two.converted);
    EXPECT_EQ(two.Text("vantorLens/horizontalMisalignment"), "(none)");
    EXPECT_EQ(two.Text("vantorLens/verticalMisalignment"), "(none)");

    lens.version = 4;
    SConversion four = ConvertLens(lens.Bytes());
    EXPECT_FALSE(four.converted);
    EXPECT_EQ(four.error.GetErrorId(), kMessageLegacyLensNotConverted);
    EXPECT_EQ(four.xml, "");
}

TEST_F(LegacyFilesTest, MissingFileReportsThePathAndTheConversionError)
{
    std::ostringstream out;
    CError error;
    EXPECT_FALSE(ConvertLegacyProjectToXml((m_folder / "none").string(), out, error));
    // Two errors in a fixed order: the cause first, then the failure of the conversion as a whole.
    EXPECT_EQ(error.GetErrorIdAt(0), kMessageOlderFileNotOpened);
    EXPECT_EQ(error.GetErrorIdAt(1), kMessageLegacyProjectNotConverted);
}

TEST_F(LegacyFilesTest, Version18PanoramaConvertsItsSettingsLensAndOptions)
{
    SLegacyProject project;
    project.timer = true;
    // One day after the start of 1970 in UTC.
    project.startTime = 86400;
    project.rotation = 90;
    project.halfK2 = 5;
    project.lensName = "Wide & old";
    project.images = {SLegacyImage{1}, SLegacyImage{2}};
    const SConversion c = ConvertProject(project.Bytes());
    ASSERT_TRUE(c.converted) << c.error.GetErrorText();
    EXPECT_FALSE(c.error.HasWarnings());
    EXPECT_EQ(c.Text("vantorProject/projectType"), "7");
    EXPECT_EQ(c.Text("vantorProject/startTime"), "1970-01-02 00:00:00");
    EXPECT_EQ(c.Text("vantorProject/antiAliasing"), "1");
    EXPECT_EQ(c.Text("vantorProject/sourceImageRotation"), "90");
    EXPECT_EQ(c.Text("vantorProject/numberOfFlagsToUse"), "1");
    EXPECT_EQ(c.Text("vantorProject/imageBlending"), "0.5");
    EXPECT_EQ(c.Text("vantorProject/originalWidth"), "2000");
    EXPECT_EQ(c.Text("vantorProject/fullPathOfFinalImage"), "/out/final.jpg");
    EXPECT_EQ(c.Text("vantorProject/lockFlags"), "(none)");
    EXPECT_EQ(c.Text("vantorProject/autoStitchingOptions/resolution"), "2");
    EXPECT_EQ(c.Text("vantorProject/autoStitchingOptions/minimumVerticalOverlap"), "20");
    EXPECT_EQ(c.Text("vantorProject/autoStitchingOptions/horizontalPerpendicularOverlap"), "9");
    EXPECT_EQ(c.Text("vantorProject/autoStitchingOptions/rotationalSearch"), "4");
    EXPECT_EQ(c.Text("vantorProject/vantorLens/name"), "Wide & old");
    // Twice the stored 5, which lies within the limits of -10 to 10 for a project's lens.
    EXPECT_EQ(c.Text("vantorProject/vantorLens/K2"), "10");
    EXPECT_EQ(c.Text("vantorProject/vantorLens/mfov"), "58.7155");
    // Versions before 19 stored no usable misalignment.
    EXPECT_EQ(c.Text("vantorProject/vantorLens/horizontalMisalignment"), "(none)");
    EXPECT_EQ(c.document().All("vantorProject/image/imageNumber"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(LegacyFilesTest, EachVersionTakesItsDefaultsForWhatItDoesNotStore)
{
    struct SCase {
        int32_t version;
        int32_t kind;
        const char* lockFlags;
        const char* resolution;
        const char* perpendicular;
        const char* rotational;
        const char* misalignment;
    };
    // The stored options (2, 11, 9 and 4) differ from the defaults for version 16 (1, 15 or 7, and
    // 6), so each result shows whether it was read or filled in. The last row has kind 0 and
    // expects the first perpendicular overlap, 11, although 9 is stored as well.
    const SCase cases[] = {
        {16, 4, "1", "1", "15", "6", "(none)"}, // batch cropping always locks; options defaulted
        {16, 0, "(none)", "1", "15", "6", "(none)"},
        {16, 1, "(none)", "1", "7", "6", "(none)"},
        {17, 1, "(none)", "2", "11", "4", "(none)"}, // second perpendicular overlap = first
        {18, 1, "(none)", "2", "9", "4", "(none)"},
        {19, 0, "(none)", "2", "11", "4", "2"},
    };
    for (const SCase& c : cases) {
        SLegacyProject project;
        project.version = c.version;
        project.kind = c.kind;
        // Set in each file, so the (none) rows show that a stored lock is not carried over for
        // those kinds.
        project.lockFlags = true;
        project.images = {SLegacyImage{1}};
        const SConversion r = ConvertProject(project.Bytes());
        ASSERT_TRUE(r.converted) << c.version << ": " << r.error.GetErrorText();
        EXPECT_EQ(r.Text("vantorProject/lockFlags"), c.lockFlags) << c.version << "/" << c.kind;
        EXPECT_EQ(r.Text("vantorProject/autoStitchingOptions/resolution"), c.resolution) << c.version;
        EXPECT_EQ(r.Text("vantorProject/autoStitchingOptions/horizontalPerpendicularOverlap"), c.perpendicular)
            << c.version << "/" << c.kind;
        EXPECT_EQ(r.Text("vantorProject/autoStitchingOptions/rotationalSearch"), c.rotational) << c.version;
        EXPECT_EQ(r.Text("vantorProject/vantorLens/horizontalMisalignment"), c.misalignment) << c.version;
    }
}

TEST_F(LegacyFilesTest, Version14PanoramaWarnsAndUsesTheOldDefaults)
{
    SLegacyProject project;
    project.version = 14;
    project.kind = 2; // the old numbering: 1 and 2 are panoramas
    // Stored as a byte that only says yes or no; the converter turns yes into 0.4.
    project.blending = 1;
    project.panoramaMode = 3; // replaced by 1, which draws the panorama warning
    project.images = {SLegacyImage{1}, SLegacyImage{2}};
    const SConversion c = ConvertProject(project.Bytes());
    ASSERT_TRUE(c.converted) << c.error.GetErrorText();
    EXPECT_TRUE(c.HasWarning(kMessageVersion14Project));
    EXPECT_TRUE(c.HasWarning(kMessageLegacyPanoramaMode));
    EXPECT_EQ(c.Text("vantorProject/projectType"), "7");
    EXPECT_EQ(c.Text("vantorProject/imageBlending"), "0.4");
    EXPECT_EQ(c.Text("vantorProject/numberOfFlagsToUse"), "(none)");
    // Version 14 stores no focal length. The result is that of a 32 mm lens on 36 mm film, filled
    // in by the converter.
    EXPECT_EQ(c.Text("vantorProject/vantorLens/mfov"), "58.7155");
    EXPECT_EQ(c.Text("vantorProject/vantorLens/type"), "(none)");
    EXPECT_EQ(c.Text("vantorProject/autoStitchingOptions/minimumHorizontalOverlap"), "12");
    EXPECT_EQ(c.Text("vantorProject/autoStitchingOptions/horizontalPerpendicularOverlap"), "7");
}

TEST_F(LegacyFilesTest, Version14KindsAndMosaicFlagSettings)
{
    struct SCase {
        int32_t kind;
        bool alignImages;
        const char* type;
        const char* flags;
    };
    // For a mosaic, kind 0, the alignment byte decides the number of flags: set gives 1, clear
    // gives 2. Old kind 3 yields type 9, which later versions number as kind 4.
    for (const SCase& c : {SCase{0, true, "5", "1"}, {0, false, "5", "2"}, {3, true, "9", "(none)"},
                           {4, true, "7", "(none)"}}) {
        SLegacyProject project;
        project.version = 14;
        project.kind = c.kind;
        project.alignImages = c.alignImages;
        const SConversion r = ConvertProject(project.Bytes());
        ASSERT_TRUE(r.converted) << r.error.GetErrorText();
        EXPECT_EQ(r.Text("vantorProject/projectType"), c.type) << c.kind;
        EXPECT_EQ(r.Text("vantorProject/numberOfFlagsToUse"), c.flags) << c.kind;
        EXPECT_TRUE(r.HasWarning(kMessageVersion14Project));
    }
}

TEST_F(LegacyFilesTest, ProjectSettingsAndKindsBeyondTheLimits)
{
    SLegacyProject project;
    project.halfK2 = 12; // outside -10..10: taken as 0
    project.panoramaMode = 2;
    SConversion c = ConvertProject(project.Bytes());
    ASSERT_TRUE(c.converted);
    EXPECT_EQ(c.Text("vantorProject/vantorLens/K2"), "(none)");
    EXPECT_TRUE(c.HasWarning(kMessageLegacyPanoramaMode));

    project.finalPath.clear();
    project.outputFolder = "/out";
    project.outputFileName = "a<b.jpg";
    c = ConvertProject(project.Bytes());
    EXPECT_EQ(c.Text("vantorProject/fullPathOfFinalImage"), "/out/a<b.jpg");
}

TEST_F(LegacyFilesTest, UnreadableProjectsFailWithTheConversionError)
{
    SLegacyProject zeroCount;
    zeroCount.imageCount = 0;
    SLegacyProject beyond;
    beyond.imageCount = 2;
    SLegacyProject twoImagesTooManyPoints;
    twoImagesTooManyPoints.kind = 2;
    twoImagesTooManyPoints.images[0].pointCount = 25;
    SLegacyProject threeImagesTooManyPoints;
    threeImagesTooManyPoints.kind = 3;
    // One above the highest count accepted for this kind; 41 is converted at the end of this test.
    threeImagesTooManyPoints.images[0].pointCount = 42;
    SLegacyProject version15;
    version15.version = 15;

    CArchiveWriter version3000;
    version3000.Int(3000).Raw(std::string(400, '\0'));

    const std::string base = SLegacyProject{}.Bytes();
    // Size of the image array, counted back from the end: count 2, class tag 6, class name 6, 24
    // points of 16 bytes, two numbers 4, a.jpg with its length byte 6, unused likewise 7, size
    // block 40, last byte 1, together 456.
    const size_t arrayAt = base.size() - (2 + 6 + 6 + 24 * 16 + 4 + 6 + 7 + 40 + 1);
    std::string unknownClass = base;
    // Skips the count (2) and the class tag (6). The new name has six letters as well, so the
    // length in front of it stays right.
    unknownClass.replace(arrayAt + 8, 6, "CFrame");
    std::string hugeCount = base.substr(0, arrayAt);
    CArchiveWriter tail;
    // A count of 0xFFFF means that the real count follows in 32 bits; here it promises over two
    // billion entries and the file ends.
    tail.Word(0xFFFF).Int(0x7FFFFFFF);
    hugeCount += tail.bytes;
    // Every entry there (no object: two bytes each), but more than image numbers can tell apart.
    std::string numberless = base.substr(0, arrayAt);
    CArchiveWriter manyEmpty;
    manyEmpty.Word(0xFFFF).Int(0x10000);
    numberless += manyEmpty.bytes + std::string(2 * 0x10000, '\0');
    std::string objectReference = base.substr(0, arrayAt);
    // One entry, whose tag is 1 without the high bit that marks a class: it points to an object
    // instead of starting one. The length is given because the text contains zero bytes.
    objectReference += std::string("\x01\x00\x01\x00", 4);

    const std::pair<const char*, std::string> cases[] = {
        {"image count 0", zeroCount.Bytes()},
        {"image count beyond the array", beyond.Bytes()},
        {"point count of a two-image wizard", twoImagesTooManyPoints.Bytes()},
        {"point count of a three-image wizard", threeImagesTooManyPoints.Bytes()},
        {"version 15", version15.Bytes()},
        {"version 3000", version3000.bytes},
        {"unknown class", unknownClass},
        {"huge array count", hugeCount},
        {"more images than numbers", numberless},
        {"reference to an earlier object", objectReference},
    };
    // Guards the offset arithmetic: a count of 1 and then 0xFFFF must stand here. If the record
    // layout changes, this stops the test before wrongly placed damage is taken for a pass.
    ASSERT_EQ(base.substr(arrayAt, 4), std::string("\x01\x00\xFF\xFF", 4));
    for (const auto& [name, bytes] : cases) {
        const SConversion c = ConvertProject(bytes);
        EXPECT_FALSE(c.converted) << name;
        EXPECT_EQ(c.error.GetErrorId(), kMessageLegacyProjectNotConverted) << name;
        EXPECT_EQ(c.xml, "") << name;
    }

    SLegacyProject limit;
    limit.kind = 3;
    limit.images[0].pointCount = 41;
    EXPECT_TRUE(ConvertProject(limit.Bytes()).converted);
}

TEST_F(LegacyFilesTest, MosaicImagesFlagTheInnerCornersOfTheGrid)
{
    SLegacyProject project;
    project.kind = 0;
    for (uint16_t n : {1, 2, 3, 101, 102, 103}) project.images.push_back(SLegacyImage{n});
    project.images.erase(project.images.begin());
    const SConversion c = ConvertProject(project.Bytes());
    ASSERT_TRUE(c.converted) << c.error.GetErrorText();
    const auto numbers = c.document().All("vantorProject/image/imageNumber");
    // The hundreds of a mosaic number give the row letter and the rest the column: 3 is A3 and 101
    // is B1.
    EXPECT_EQ(numbers, (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2", "B3"}));

    // Only image 101: the last image record names the grid's last row and column.
    SLegacyProject single = project;
    // 103 stands last, so the grid ends at row B and column 3, although the file holds only two of
    // its images.
    single.images = {SLegacyImage{101}, SLegacyImage{103}};
    single.imageCount = 2;
    const SConversion one = ConvertProject(single.Bytes());
    ASSERT_TRUE(one.converted);
    const auto flags = Flags(one);
    const std::vector<std::string> first(flags.begin(), flags.begin() + 3);
    EXPECT_EQ(first, (std::vector<std::string>{"B1:0@2,102", "B2:0@3,103", "C2:0@1,101"}));
}

TEST_F(LegacyFilesTest, FlagsOfTheOtherKinds)
{
    struct SCase {
        const char* name;
        int32_t kind;
        int32_t vertical;
        std::vector<SLegacyImage> images;
        std::vector<std::string> flags;
    };
    SLegacyImage wizardNone{1, 0};
    // The second value is the point count. With three points the fourth flag repeats the last
    // point (2,102); without any the image gets a single flag at point 0.
    SLegacyImage wizardThree{1, 3};
    SLegacyImage middleOfThree{2, 2};
    // A junction carries the number of the later image: between 1 and 2 it is 2, between 2 and 3
    // it is 3. In the panoramas each side of a junction gets five flags that alternate between two
    // points, such as 1 and 3.
    const SCase cases[] = {
        {"panorama row, middle image", 1, 0, {SLegacyImage{2}, SLegacyImage{3}},
         {"2:0@1,101", "2:1@3,103", "2:2@1,101", "2:3@3,103", "2:4@1,101", // junction with image 1
          "3:0@0,100", "3:1@2,102", "3:2@0,100", "3:3@2,102", "3:4@0,100", // junction with image 3
          "3:0@0,100", "3:1@2,102", "3:2@0,100", "3:3@2,102", "3:4@0,100"}},
        {"panorama column, first image", 1, 1, {SLegacyImage{1}, SLegacyImage{2}},
         {"2:0@2,102", "2:1@3,103", "2:2@2,102", "2:3@3,103", "2:4@2,102",
          "2:0@2,102", "2:1@3,103", "2:2@2,102", "2:3@3,103", "2:4@2,102"}},
        {"lens wizard without points", 2, 0, {wizardNone}, {"2:0@0,100"}},
        {"lens wizard with three points", 2, 0, {wizardThree}, {"2:0@0,100", "2:1@1,101", "2:2@2,102", "2:3@2,102"}},
        {"three-image wizard, middle image", 3, 0, {middleOfThree},
         {"2:0@4,104", "3:0@0,100", "2:1@4,104", "3:1@0,100"}},
        {"batch cropping", 4, 0, {SLegacyImage{1}}, {"1:0@0,100", "1:1@1,101", "1:2@2,102", "1:3@3,103"}},
    };
    for (const SCase& c : cases) {
        SLegacyProject project;
        project.kind = c.kind;
        project.vertical = c.vertical;
        project.images = c.images;
        const SConversion r = ConvertProject(project.Bytes());
        ASSERT_TRUE(r.converted) << c.name << ": " << r.error.GetErrorText();
        EXPECT_EQ(Flags(r), c.flags) << c.name;
    }
}

TEST_F(LegacyFilesTest, ConversionKeepsSixDigitsWhateverTheStreamsFormat)
{
    WriteFile(m_folder / "old.lens", SLegacyLens{}.Bytes());
    std::ostringstream out;
    out.precision(2);
    // With precision 2 and fixed notation a plain insertion would print 58.72.
    out.setf(std::ios::fixed);
    CError error;
    ASSERT_TRUE(ConvertLegacyLensToXml((m_folder / "old.lens").string(), out, error));
    EXPECT_NE(out.str().find("<mfov>58.7155</mfov>"), std::string::npos);
    EXPECT_EQ(out.precision(), 2);
}

TEST(LegacyArchive, TextsInEveryLengthFormAndUtf16)
{
    const std::string longText(300, 'x');
    CArchiveWriter w;
    w.Text("").Text("Caf\xE9").Text(longText);
    // UTF-16: 0xFF, the mark 0xFFFE, then the length and the characters ("é" and a surrogate pair).
    w.Byte(0xFF).Word(0xFFFE).Byte(3).Word(0xE9).Word(0xD83D).Word(0xDE00);
    std::istringstream in(w.bytes);
    CArchiveReader archive(in, w.bytes.size());
    EXPECT_EQ(ReadArchiveString(archive), "");
    EXPECT_EQ(ReadArchiveString(archive), "Caf\xE9");
    EXPECT_EQ(ReadArchiveString(archive), longText);
    EXPECT_EQ(ReadArchiveString(archive), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(archive.GetRemaining(), 0u);
}

TEST(LegacyArchive, LengthsBeyondTheFileAndBothTimeFormsAreHandled)
{
    CArchiveWriter w;
    // The last text has its length in the longest form: 0xFF, then 0xFFFF, then 32 bits holding
    // 4294967280. The file ends there, so reading the text must throw.
    w.Time32(-5).Time64(int64_t(1) << 40).Byte(0xFF).Word(0xFFFF).Int(int32_t(0xFFFFFFF0));
    std::istringstream in(w.bytes);
    CArchiveReader archive(in, w.bytes.size());
    EXPECT_EQ(archive.ReadTime(), -5);
    EXPECT_EQ(archive.ReadTime(), int64_t(1) << 40);
    EXPECT_THROW(ReadArchiveString(archive), CArchiveError);
}

TEST_F(LegacyFilesTest, EveryTruncationFailsCleanly)
{
    SLegacyProject project;
    project.images = {SLegacyImage{1}, SLegacyImage{2}};
    const std::string bytes = project.Bytes();
    // Starts with an empty file and stops one byte short of the whole, so even the last byte of
    // the last image is required.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const SConversion c = ConvertProject(bytes.substr(0, length));
        ASSERT_FALSE(c.converted) << length;
        ASSERT_EQ(c.error.GetErrorId(), kMessageLegacyProjectNotConverted) << length;
    }
    const std::string lens = SLegacyLens{}.Bytes();
    for (size_t length = 0; length < lens.size(); ++length)
        ASSERT_EQ(ConvertLens(lens.substr(0, length)).error.GetErrorId(), kMessageLegacyLensNotConverted) << length;
}

TEST_F(LegacyFilesTest, FlippedBitsNeverCrashAndFailOnlyWithTheirMessage)
{
    SLegacyProject project;
    project.kind = 0;
    project.images = {SLegacyImage{1}, SLegacyImage{2}, SLegacyImage{101}, SLegacyImage{102}};
    const std::string bytes = project.Bytes();
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(41);
    for (int round = 0; round < 1500; ++round) {
        std::string damaged = bytes;
        // One to four bits; two flips can meet on the same bit and cancel out, so a converted file
        // is an allowed outcome too.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i) {
            const size_t at = random() % damaged.size();
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
        }
        const SConversion c = ConvertProject(damaged);
        // A refusal must carry the conversion error; a file that is converted in spite of the
        // damage must still give XML that parses.
        if (!c.converted) ASSERT_EQ(c.error.GetErrorId(), kMessageLegacyProjectNotConverted) << round;
        else ASSERT_EQ(c.document().error, "") << round;
    }
}

} // namespace
