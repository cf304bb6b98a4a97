/*
 * Checks what the reader makes of values that are odd, out of range or at odds with the files on
 * disk: which value ends up in the project, which warnings are given and whether the project
 * counts as modified. The tests put a short body behind a valid project type and read it through
 * the fixture. The last test also calls ProjectDocumentHandler by hand, in the order a parser
 * would, to send it a warning.
 */
#include "ProjectFileReaderFixture.h"
#include "testing/CommaLocale.h"

#include "engine/documents/ProjectDocumentHandler.h"
#include "engine/foundation/Messages.h"
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>


using namespace Vantor;
using namespace ProjectFileTesting;

namespace {

// The type stands in front of each body because a setting that comes before it is error 10169.
const std::string kPanorama = "\t<projectType>7</projectType>\n";

// The words for not-a-number and infinity are refused with 10156, though C number parsing would
// take them. A number too large for a double is still a number: it becomes the largest real and is
// then brought into the range of the setting.
TEST_F(ProjectFileReaderTest, NotANumberAndInfinitiesAreNoNumbers)
{
    struct SCase {
        const char* body;
        std::function<double(CSavedProject&)> value;
        double expected;
        std::vector<int32_t> warnings;
    };
    const auto blending = [](CSavedProject& p) { return p.GetImageBlending(); };
    const auto roll = [](CSavedProject& p) { return p.GetProjectRoll(); };
    const auto tilt = [](CSavedProject& p) { return p.GetProjectTilt(); };
    // Warning 10160 goes with the upper limit and 10159 with the lower one: 1e999 ends at 1 for
    // the blending, -1e999 at -75 for the tilt. The lens gives two warnings, since the refused nan
    // leaves 0, which is below the smallest field of view and is raised to 1.
    const SCase cases[] = {
        {"<imageBlending>nan</imageBlending>", blending, 0, {10156}},
        {"<imageBlending>inf</imageBlending>", blending, 0, {10156}},
        {"<imageBlending>1e999</imageBlending>", blending, 1, {10160}}, // the largest real, kept to 0..1
        {"<ProjectRoll>NaN</ProjectRoll>", roll, 0, {10156}},
        {"<ProjectRoll>-Infinity</ProjectRoll>", roll, 0, {10156}},
        {"<ProjectTilt>-1e999</ProjectTilt>", tilt, -75, {10159}},
        {"<mainRow>nan</mainRow>", [](CSavedProject& p) { return p.GetMainRow(); }, 0, {10156}},
        {"<autoStitchingOptions><rotationalSearch>nan</rotationalSearch></autoStitchingOptions>",
         [](CSavedProject& p) { return p.options.GetRotation(); }, 0, {10156}},
        {"<vantorLens><mfov>nan</mfov></vantorLens>", [](CSavedProject& p) { return p.GetLens()->GetFieldOfView(); },
         1, {10156, 10159}},
    };
    for (const SCase& c : cases) {
        CError error;
        const CSmartPtr<IProject> read = Read(Document(kPanorama + "\t" + c.body + "\n"), error);
        ASSERT_TRUE(read) << c.body << ": " << error.GetErrorText();
        EXPECT_FALSE(error.HasErrors()) << c.body << ": " << error.GetErrorText();
        EXPECT_EQ(WarningIds(error), c.warnings) << c.body << ": " << error.GetWarningText();
        EXPECT_EQ(c.value(dynamic_cast<CSavedProject&>(*read)), c.expected) << c.body;
    }
}

// A coordinate that is refused keeps the value of the location read before it, which is why a
// first flag at 10,20 comes ahead of the tested one. Each coordinate is judged alone, so one can
// change while the other stays.
TEST_F(ProjectFileReaderTest, FlagLocationsTakeNoNotANumber)
{
    const std::string picture = (m_folder / "a.tif").string();
    WriteTiff(picture, 40, 30);
    struct SCase {
        const char* location;
        CDoublePoint expected; // after the first flag at 10,20; y counted from the bottom in the file
        std::vector<int32_t> warnings;
    };
    // With a height of 30, the file's y of 6.25 is 23.75 in the project and a kept 20 is 10.
    // Unlike a setting, a location does not take 1e999 as the largest real: both coordinates are
    // refused, with one warning each.
    const SCase cases[] = {
        {"4.5,6.25", {4.5, 30 - 6.25}, {}},
        {"nan,5", {10, 30 - 5}, {10156}},
        {"3,-inf", {3, 30 - 20}, {10156}},
        {"1e999,1e999", {10, 30 - 20}, {10156, 10156}},
        {"7", {7, 30 - 20}, {}}, // a part that does not scan keeps its value
        {"", {10, 30 - 20}, {}},
    };
    for (const SCase& c : cases) {
        const std::string body = kPanorama + "\t<image><imageNumber>1</imageNumber><filename>" + picture +
                                 "</filename><originalWidth>40</originalWidth><originalHeight>30</originalHeight>"
                                 "<flag><flagID>1:0</flagID><location>10,20</location></flag>"
                                 "<flag><flagID>1:1</flagID><location>" +
                                 c.location + "</location></flag></image>\n";
        CError error;
        const CSmartPtr<IProject> read = Read(Document(body), error);
        ASSERT_TRUE(read) << c.location << ": " << error.GetErrorText();
        EXPECT_EQ(WarningIds(error), c.warnings) << c.location << ": " << error.GetWarningText();
        auto& project = dynamic_cast<CSavedProject&>(*read);
        // The file counts images from 1 and Number from 0, so flag 1:1 is looked up with Number(0)
        // and 1.
        const CFlag* flag = project.GetFlags().FindFlag(CFlagID(Number(0), 1));
        ASSERT_TRUE(flag && flag->GetLocations().size() == 1) << c.location;
        EXPECT_EQ(flag->GetLocations()[0]->GetX(), c.expected.x) << c.location;
        EXPECT_EQ(flag->GetLocations()[0]->GetY(), c.expected.y) << c.location;
    }
}

TEST_F(ProjectFileReaderTest, FlagLocationsAreReadTheSameInAnyProcessLocale)
{
    // This has to live until the read is done. With a decimal comma in force, strtod would stop at
    // the point in 4.5 and return 4, so a reader that follows the process locale would lose the
    // fractions.
    const Testing::CCommaNumberLocale commaLocale;
    if (!commaLocale.IsInForce())
        GTEST_SKIP() << "no locale with a decimal comma can be made here (package locales)";
    ASSERT_EQ(std::strtod("0,5", nullptr), 0.5); // the comma locale is in force

    const std::string picture = (m_folder / "a.tif").string();
    WriteTiff(picture, 40, 30);
    const std::string body = kPanorama + "\t<image><imageNumber>1</imageNumber><filename>" + picture +
                             "</filename><originalWidth>40</originalWidth><originalHeight>30</originalHeight>"
                             "<flag><flagID>1:0</flagID><location>4.5,6.25</location></flag></image>\n";
    CError error;
    const CSmartPtr<IProject> read = Read(Document(body), error);
    ASSERT_TRUE(read) << error.GetErrorText();
    EXPECT_FALSE(error.HasWarnings()) << error.GetWarningText();
    const CFlag* flag = dynamic_cast<CSavedProject&>(*read).GetFlags().FindFlag(CFlagID(Number(0), 0));
    ASSERT_TRUE(flag && flag->GetLocations().size() == 1);
    EXPECT_EQ(flag->GetLocations()[0]->GetX(), 4.5);
    EXPECT_EQ(flag->GetLocations()[0]->GetY(), 30 - 6.25);
}

// A code that is too large is not brought down to the nearest valid one: 5 stays 5, but 6 becomes
// 0, and so does -1. No warning is given, unlike for the real settings that are limited to a
// range.
TEST_F(ProjectFileReaderTest, PreviewSizeOutsideItsCodesIsStoredAsZeroWithoutWarning)
{
    const struct {
        const char* text;
        int32_t stored;
    } cases[] = {{"0", 0}, {"3", 3}, {"5", 5}, {"6", 0}, {"7", 0}, {"-1", 0}, {"2147483647", 0}};
    for (const auto& c : cases) {
        CError error;
        const CSmartPtr<IProject> read =
            Read(Document(kPanorama + "\t<PreviewSize>" + c.text + "</PreviewSize>\n"), error);
        ASSERT_TRUE(read) << c.text;
        EXPECT_FALSE(error.HasErrors() || error.HasWarnings()) << c.text << ": " << error.GetWarningText();
        EXPECT_EQ(read->GetPreviewSize(), c.stored) << c.text;
    }
}

// Directly under the root, originalWidth and originalHeight describe the final image. Its path
// decides whether there is a record at all, and an existing file overrules the stored size.
TEST_F(ProjectFileReaderTest, FinalImageRecordIsReconciledWithItsFile)
{
    const std::string result = (m_folder / "result.tif").string();
    WriteTiff(result, 40, 30);
    struct SCase {
        const char* name;
        std::string body;
        bool record;
        CIntPoint size;
        bool modified;
    };
    const auto finalImage = [](const std::string& path, int32_t width, int32_t height) {
        return "\t<originalWidth>" + std::to_string(width) + "</originalWidth>\n\t<originalHeight>" +
               std::to_string(height) + "</originalHeight>\n" +
               (path.empty() ? "" : "\t<fullPathOfFinalImage>" + path + "</fullPathOfFinalImage>\n");
    };
    // A stored 400 by 300 becomes the file's 40 by 30 and marks the project as modified, as does a
    // size with the height left out. If the file is gone there is nothing to compare with, so 400
    // by 300 stays and the project counts as unmodified.
    const SCase cases[] = {
        {"size of the file", finalImage(result, 40, 30), true, {40, 30}, false},
        {"another size", finalImage(result, 400, 300), true, {40, 30}, true},
        {"only a width", "\t<originalWidth>400</originalWidth>\n\t<fullPathOfFinalImage>" + result +
                             "</fullPathOfFinalImage>\n", true, {40, 30}, true},
        {"file that is gone", finalImage((m_folder / "gone.tif").string(), 400, 300), true, {400, 300}, false},
        {"no path", finalImage("", 400, 300), false, {}, false},
    };
    for (const SCase& c : cases) {
        CError error;
        const CSmartPtr<IProject> read = Read(Document(kPanorama + c.body), error);
        ASSERT_TRUE(read) << c.name;
        EXPECT_FALSE(error.HasErrors() || error.HasWarnings()) << c.name << ": " << error.GetWarningText();
        auto& project = dynamic_cast<CSavedProject&>(*read);
        const CImage* record = project.GetExistingPreviewImage();
        ASSERT_EQ(bool(record), c.record) << c.name;
        if (record) {
            EXPECT_EQ(record->GetOriginalSize().x, c.size.x) << c.name;
            EXPECT_EQ(record->GetOriginalSize().y, c.size.y) << c.name;
        }
        EXPECT_EQ(project.GetModifiedWhileLoading(), c.modified) << c.name;
    }
}

TEST_F(ProjectFileReaderTest, FlagsInAnImageTheGridCannotPlaceAreRemovedWithAWarning)
{
    // Two images of a several-row grid both numbered with the last column: the second would push
    // the first past it, so it is dropped, and its flag location with it.
    const std::string picture = (m_folder / "a.tif").string();
    WriteTiff(picture, 40, 30);
    // A100 is the first row and the hundredth column, which is row 0 and column 99 when looked up
    // below. The same text is used twice, so flag A100:0 starts with one location in each image.
    const std::string image = "\t<image><imageNumber>A100</imageNumber><filename>" + picture +
                              "</filename><originalWidth>40</originalWidth><originalHeight>30</originalHeight>"
                              "<flag><flagID>A100:0</flagID><location>10,20</location></flag></image>\n";
    CError error;
    const CSmartPtr<IProject> read = Read(Document("\t<projectType>5</projectType>\n" + image + image), error);
    ASSERT_TRUE(read) << error.GetErrorText();
    EXPECT_FALSE(error.HasErrors()) << error.GetErrorText();
    // The order is fixed: first the image that has no place, then the flag location that goes with
    // it. The flag itself survives, because its other location belongs to the image that was kept.
    EXPECT_EQ(WarningIds(error), (std::vector<int32_t>{kMessageImageGridFull, 10223})) << error.GetWarningText();
    EXPECT_NE(std::string(error.GetWarningText(1)).find("A100:0"), std::string::npos) << error.GetWarningText(1);
    auto& project = dynamic_cast<CSavedProject&>(*read);
    ASSERT_EQ(project.GetImageCount(), 1);
    const CFlag* flag = project.GetFlags().FindFlag(CFlagID(CImageNumber(EImageNumberKind::RowColumn, 0, 99), 0));
    ASSERT_TRUE(flag);
    ASSERT_EQ(flag->GetLocations().size(), 1u);
    EXPECT_EQ(flag->GetLocations()[0]->GetImageSerial(), project.GetImage(0)->GetSerialNumber());
}

TEST_F(ProjectFileReaderTest, ParserWarningsAndErrorsKeepTheProjectReadSoFar)
{
    // The parser of this program stops at the first XML error; what was read up to it is checked
    // and returned with 10162 (line and column of the error).
    CError error;
    const CSmartPtr<IProject> read = Read(Document(kPanorama + "\t<timer>1</timer>\n\t<autoCrop>1</mainRow>\n"), error);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->GetTimer());
    EXPECT_EQ(ErrorIds(error), std::vector<int32_t>{10162});
    EXPECT_NE(std::string(error.GetErrorText()).find("line 5"), std::string::npos) << error.GetErrorText();

    // A parser warning becomes warning 10161 with its text, line and column, and reading goes on.
    CError warned;
    // The warning arrives before the type is known, so it must be recorded without a project to
    // attach it to. The root element is not closed here, and GetResult still gives the project.
    // The type is taken from the characters between its start and end tags, here 9 for batch
    // cropping.
    ProjectDocumentHandler handler(*m_application, (m_folder / "p.zeb").string(), warned);
    handler.startElement("vantorProject", nullptr);
    handler.warning(SAX::basic_SAXParseException<char>("odd text", "", "", 3, 7));
    handler.startElement("projectType", nullptr);
    handler.characters("9");
    handler.endElement("projectType");
    EXPECT_EQ(WarningIds(warned), std::vector<int32_t>{10161});
    EXPECT_STREQ(warned.GetWarningText(0), CMessageText(10161, "odd text", 3, 7).c_str());
    EXPECT_FALSE(warned.HasErrors()) << warned.GetErrorText();
    ASSERT_TRUE(handler.GetResult());
    EXPECT_EQ(handler.GetResult()->GetProjectType(), uint32_t(PT_BATCH_CROPPING));
}

} // namespace
