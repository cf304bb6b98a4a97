/*
 * Feeds project files, built as bytes in memory or written by the program's own writer, to the
 * reader and checks both the project that comes out and the messages left in its CError. The
 * fixture's Read takes the bytes; ReadProjectFile is called directly where the path matters.
 * Pictures are put in m_folder before a read, because the reader looks for them while it loads.
 * Each read has its own CError, and the project is asserted before it is cast to CSavedProject to
 * reach images, flags and lens.
 */
#include "ProjectFileReaderFixture.h"

#include "engine/documents/FileScrambler.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Vantor;
using namespace ProjectFileTesting;

namespace {

TEST_F(ProjectFileReaderTest, TheFirstWordChoosesTheForm)
{
    const std::string plain = Document("\t<projectType>7</projectType>\n\t<timer>1</timer>\n");
    LegacyTesting::SLegacyProject legacy;
    struct SCase {
        const char* name;
        std::string bytes;
        bool project;
        int32_t error;
    };
    // The explicit length of 4 keeps the zero bytes, where a C string would end at the first one.
    // B8 0B 00 00 is 0x0BB8, or 3000, low byte first. After first word 15 comes a whole valid
    // document, so a good rest does not save a file whose first word is unknown.
    const SCase cases[] = {
        {"plain", plain, true, 0},
        {"scrambled", MakeScrambledFile(plain), true, 0},
        {"older binary", legacy.Bytes(), true, 0},
        {"older binary of version 3000", std::string("\xB8\x0B\0\0", 4), false, kMessageLegacyProjectNotConverted},
        {"first word 15", std::string("\x0F\0\0\0", 4) + plain, false, kMessageProjectFileNotRecognised},
        {"first word 20", std::string("\x14\0\0\0", 4), false, kMessageProjectFileNotRecognised},
        {"shorter than a word", "<?", false, kMessageProjectFileNotRecognised},
        {"wrong root", std::string(kDeclaration) + "<vantorLens/>", false, 10162},
    };
    for (const SCase& c : cases) {
        CError error;
        const CSmartPtr<IProject> project = Read(c.bytes, error);
        EXPECT_EQ(bool(project), c.project) << c.name;
        // An empty CError has the id 0, so the readable cases also show that no error was left.
        EXPECT_EQ(error.GetErrorId(), c.error) << c.name << ": " << error.GetErrorText();
        if (project) {
            EXPECT_EQ(project->GetProjectType(), 7u) << c.name;
        }
    }

    // Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so a
    // reader that did not check the kind of file first would hang here. A folder and a missing
    // name must end in the same message.
    const std::string fifo = (m_folder / "pipe.zeb").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {(m_folder / "none.zeb").string(), fifo, std::string("/dev/zero"),
                                   m_folder.Path().string()}) {
        CError missing;
        EXPECT_FALSE(ReadProjectFile(path, *m_application, missing)) << path;
        EXPECT_EQ(missing.GetErrorId(), kMessageProjectFileNotOpened) << path;
    }
}

TEST_F(ProjectFileReaderTest, MessagesOfMisplacedAndUnknownElements)
{
    struct SCase {
        const char* name;
        std::string body;
        int32_t error;
        int32_t warning;
    };
    // The type has to come first and once: a timer before it gives 10169, a second type 10170. An
    // element is judged by its parent too: mfov is known inside vantorLens but gives a warning
    // inside autoStitchingOptions. Elements under userCustomTags may have any of these names and
    // nest without an error.
    const SCase cases[] = {
        {"setting before the type", "\t<timer>1</timer>\n\t<projectType>7</projectType>\n", 10169, 0},
        {"second type", "\t<projectType>7</projectType>\n\t<projectType>5</projectType>\n", 10170, 0},
        {"unknown element", "\t<projectType>7</projectType>\n\t<colour>red</colour>\n", 0, 10155},
        {"lens child under the options", "\t<projectType>7</projectType>\n\t<autoStitchingOptions><mfov>3</mfov>"
                                        "</autoStitchingOptions>\n", 0, 10155},
        {"unknown type", "\t<projectType>12</projectType>\n", 10162, 0},
        {"custom tags", "\t<projectType>7</projectType>\n\t<userCustomTags><a><b><c/></b></a></userCustomTags>\n", 0, 0},
    };
    for (const SCase& c : cases) {
        CError error;
        Read(Document(c.body), error);
        if (c.error) {
            EXPECT_TRUE(HasError(error, c.error)) << c.name << ": " << error.GetErrorText();
        } else {
            EXPECT_FALSE(error.HasErrors()) << c.name << ": " << error.GetErrorText();
        }
        if (c.warning) {
            EXPECT_TRUE(HasWarning(error, c.warning)) << c.name << ": " << error.GetWarningText();
        }
    }
}

// Writes one project and reads it into another, so a setting lost or changed on either side shows
// up. EXPECT_EQ compares doubles exactly: 0.25 and 7.5 are exact in binary but 0.4 is not, so the
// text must carry enough digits to give back the very same double.
TEST_F(ProjectFileReaderTest, WrittenSettingsComeBack)
{
    CSavedProject written(PT_PANORAMA_STITCHING_1_ROW);
    written.hasOptions = true;
    written.SetTimer(true);
    written.SetStartTime(86400 * 365);
    written.SetAntiAliasing(true);
    written.SetAutoCrop(true);
    written.SetAdjustColors(false);
    written.SetImageBlending(0.25);
    written.SetSourceImageRotation(90);
    written.SetProjectTilt(-10);
    written.options.SetResolution(4);
    written.options.SetRotation(7.5);
    written.GetLens()->SetType(ELensType::CircularFisheye);
    written.GetLens()->SetFieldOfView(200);
    written.GetLens()->GetDistortion().SetK2(-12);
    written.GetLens()->SetCircleXCenter(0.4);
    written.GetLens()->SetName("Round");

    CError error;
    const CSmartPtr<IProject> read = Read(WriteToString(written), error);
    ASSERT_TRUE(read) << error.GetErrorText();
    EXPECT_FALSE(error.HasErrors()) << error.GetErrorText();
    auto& project = dynamic_cast<CSavedProject&>(*read);
    EXPECT_EQ(project.GetProjectType(), uint32_t(PT_PANORAMA_STITCHING_1_ROW));
    EXPECT_TRUE(project.GetTimer());
    EXPECT_EQ(project.GetStartTime(), 86400 * 365);
    EXPECT_TRUE(project.GetAntiAliasing());
    EXPECT_FALSE(project.GetAdjustColors());
    EXPECT_TRUE(project.GetAutoCrop());
    EXPECT_EQ(project.GetImageBlending(), 0.25);
    EXPECT_EQ(project.GetSourceImageRotation(), 90);
    EXPECT_EQ(project.GetProjectTilt(), -10);
    EXPECT_EQ(project.options.GetResolution(), 4);
    EXPECT_EQ(project.options.GetRotation(), 7.5);
    const CLens& lens = *project.GetLens();
    EXPECT_EQ(lens.GetName(), "Round");
    EXPECT_EQ(lens.GetType(), ELensType::CircularFisheye);
    EXPECT_EQ(lens.GetFieldOfView(), 200);
    EXPECT_EQ(lens.GetDistortion().GetK2(), -12);
    EXPECT_EQ(lens.GetCircleCentre().x, 0.4);
}

TEST_F(ProjectFileReaderTest, ImagesAndFlagsAreReadAndUnreadableFilesAreNeverOpened)
{
    const std::string fifo = (m_folder / "pipe.jpg").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // For the second image the drive letter is dropped and the slashes are turned, which gives
    // /photos/pipe.jpg. Its last name is then looked for beside the project, where pipe.jpg is the
    // pipe made above. Both images hold flag 1:0, so that one flag has a location in each.
    const std::string body =
        "\t<projectType>7</projectType>\n"
        "\t<image>\n\t\t<imageNumber>1</imageNumber>\n\t\t<filename>/dev/zero</filename>\n"
        "\t\t<originalWidth>640</originalWidth>\n\t\t<originalHeight>480</originalHeight>\n"
        "\t\t<flag><flagID>1:0</flagID><location>10.5,20</location></flag>\n\t</image>\n"
        "\t<image>\n\t\t<imageNumber>2</imageNumber>\n\t\t<filename>C:\\photos\\pipe.jpg</filename>\n"
        "\t\t<flag><flagID>1:0</flagID><location>30,40</location></flag>\n\t</image>\n";
    CError error;
    const CSmartPtr<IProject> read = Read(Document(body), error);
    ASSERT_TRUE(read) << error.GetErrorText();
    auto& project = dynamic_cast<CSavedProject&>(*read);
    ASSERT_EQ(project.GetImageCount(), 2);
    // A file that gives no picture does not replace the path in the project, although the second
    // warning names the pipe found in the project's folder.
    EXPECT_EQ(project.GetImage(0)->GetFilePath(), "/dev/zero");
    EXPECT_EQ(project.GetImage(1)->GetFilePath(), "/photos/pipe.jpg"); // a Windows path mapped
    // Both files are there: each is named with why it gives no picture, never as not found.
    EXPECT_EQ(WarningIds(error), (std::vector<int32_t>{10955, 10955})) << error.GetWarningText();
    EXPECT_NE(std::string(error.GetWarningText(0)).find("\"/dev/zero\" is not a regular file"), std::string::npos)
        << error.GetWarningText(0);
    EXPECT_NE(std::string(error.GetWarningText(1)).find("\"" + fifo + "\" is there"), std::string::npos)
        << error.GetWarningText(1);
    // The stored size stays, and the flag is counted from the bottom of it.
    EXPECT_EQ(project.GetImage(0)->GetOriginalSize(), CIntPoint(640, 480));
    // The file counts y from the bottom, so 20 becomes 480 - 20 = 460 with the stored height,
    // while x stays 10.5. Flag 1:0 is in the other image as well, but the list is asked for by the
    // first image's serial number, so it has one entry.
    FlagLocationList locations;
    project.GetFlags().GetFlagsOfImage(project.GetImage(0)->GetSerialNumber(), locations);
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].location->GetX(), 10.5);
    EXPECT_EQ(locations[0].location->GetY(), 460);
    EXPECT_FALSE(project.GetModifiedWhileLoading());
}

TEST_F(ProjectFileReaderTest, AnImageFileIsNamedWithWhyItGivesNoPicture)
{
    // FF D8 FF is how a JPEG begins, so this file looks like one by its name and first bytes but
    // has no picture data behind them.
    LegacyTesting::WriteFile(m_folder / "damaged.jpg", "\xFF\xD8\xFF garbage");
    const struct {
        const char* name;
        int32_t warning;
        std::string text; // in the warning
    } cases[] = {
        {"damaged.jpg", 10955, (m_folder / "damaged.jpg").string() + "\" is there but gives no picture: The "},
        {"missing.jpg", 10315, "\"missing.jpg\" was found neither"},
    };
    for (const auto& c : cases) {
        CError error;
        const std::string body = std::string("\t<projectType>7</projectType>\n\t<image>\n\t\t<imageNumber>1</imageNumber>\n"
                                             "\t\t<filename>") +
                                 c.name +
                                 "</filename>\n\t\t<originalWidth>640</originalWidth>"
                                 "<originalHeight>480</originalHeight>\n\t</image>\n";
        const CSmartPtr<IProject> read = Read(Document(body), error);
        ASSERT_TRUE(read) << c.name;
        // Named once with why; the stored size is kept, never reported as corrected (10038).
        ASSERT_EQ(WarningIds(error), (std::vector<int32_t>{c.warning})) << c.name;
        EXPECT_EQ(dynamic_cast<CSavedProject&>(*read).GetImage(0)->GetOriginalSize(), CIntPoint(640, 480)) << c.name;
        EXPECT_NE(std::string(error.GetWarningText(0)).find(c.text), std::string::npos) << error.GetWarningText(0);
    }
}

TEST_F(ProjectFileReaderTest, ImagesFoundBesideTheProjectOpenUnmodified)
{
    // A relative name, and a folder that moved: both are found in the project's folder.
    WriteTiff((m_folder / "a.tif").string(), 40, 30);
    WriteTiff((m_folder / "b.tif").string(), 40, 30);
    // The stored sizes equal those of the TIFFs, so the paths are the only thing that changes
    // while loading, and a changed path alone must not mark the project as modified.
    const std::string body = "\t<projectType>7</projectType>\n"
                             "\t<image><imageNumber>1</imageNumber><filename>a.tif</filename>"
                             "<originalWidth>40</originalWidth><originalHeight>30</originalHeight></image>\n"
                             "\t<image><imageNumber>2</imageNumber><filename>/gone/folder/b.tif</filename>"
                             "<originalWidth>40</originalWidth><originalHeight>30</originalHeight></image>\n";
    CError error;
    const CSmartPtr<IProject> read = Read(Document(body), error);
    ASSERT_TRUE(read) << error.GetErrorText();
    EXPECT_FALSE(error.HasWarnings()) << error.GetWarningText();
    auto& project = dynamic_cast<CSavedProject&>(*read);
    ASSERT_EQ(project.GetImageCount(), 2);
    EXPECT_EQ(project.GetImage(0)->GetFilePath(), (m_folder / "a.tif").string());
    EXPECT_EQ(project.GetImage(1)->GetFilePath(), (m_folder / "b.tif").string());
    EXPECT_FALSE(project.GetModifiedWhileLoading());
}

// A 40 by 30 image turned by 90 degrees is 30 wide and 40 high. If the writer measured y from one
// height and the reader from the other, the flags would come back 10 away from where they were.
TEST_F(ProjectFileReaderTest, FlagsOfATurnedPanoramaComeBackWhereTheyWere)
{
    const std::string first = (m_folder / "first.tif").string();
    const std::string second = (m_folder / "second.tif").string();
    WriteTiff(first, 40, 30);
    WriteTiff(second, 40, 30);

    CSavedProject written(PT_PANORAMA_STITCHING_1_ROW);
    AddImages(written, {{Number(0), first, 40, 30}, {Number(1), second, 40, 30}});
    // The rotation is set before the flags are added, so their positions are given in a project
    // that is already turned. The two calls put the same flag, 1:0, once into each image.
    written.SetSourceImageRotation(90);
    AddFlag(written, 0, 0, 0, {5, 7});
    AddFlag(written, 0, 0, 1, {25, 12.5});
    const std::string bytes = WriteToString(written);

    CError error;
    const CSmartPtr<IProject> read = Read(bytes, error);
    ASSERT_TRUE(read) << error.GetErrorText();
    EXPECT_FALSE(error.HasErrors() || error.HasWarnings()) << error.GetErrorText() << error.GetWarningText();
    auto& project = dynamic_cast<CSavedProject&>(*read);
    ASSERT_EQ(project.GetImageCount(), 2);
    EXPECT_EQ(project.GetSourceImageRotation(), 90);
    for (int32_t i = 0; i < 2; ++i) {
        // Serial numbers belong to the images of one project, so each list is fetched with a
        // serial from its own project and the images are paired by index.
        FlagLocationList was, is;
        written.GetFlags().GetFlagsOfImage(written.GetImage(i)->GetSerialNumber(), was);
        project.GetFlags().GetFlagsOfImage(project.GetImage(i)->GetSerialNumber(), is);
        ASSERT_EQ(is.size(), was.size()) << i;
        ASSERT_EQ(is.size(), 1u);
        EXPECT_EQ(is[0].location->GetPosition().x, was[0].location->GetPosition().x) << i;
        EXPECT_EQ(is[0].location->GetPosition().y, was[0].location->GetPosition().y) << i;
        EXPECT_STREQ(is[0].flag->GetKey().GetText(), "1:0");
    }

    // Moved images are found beside the project file.
    std::filesystem::create_directory(m_folder / "moved");
    // The bytes still hold the old full paths, which are gone after these renames, so the pictures
    // can be found only by their last names in the folder of the project file.
    std::filesystem::rename(first, m_folder / "moved" / "first.tif");
    std::filesystem::rename(second, m_folder / "moved" / "second.tif");
    LegacyTesting::WriteFile(m_folder / "moved" / "p.zeb", bytes);
    CError movedError;
    const CSmartPtr<IProject> moved = ReadProjectFile((m_folder / "moved" / "p.zeb").string(), *m_application, movedError);
    ASSERT_TRUE(moved) << movedError.GetErrorText();
    EXPECT_FALSE(movedError.HasWarnings()) << movedError.GetWarningText();
    EXPECT_EQ(dynamic_cast<CSavedProject&>(*moved).GetImage(1)->GetFilePath(), (m_folder / "moved" / "second.tif").string());
}

// Local time depends on the zone of the machine, so utc has to live through all the checks; in
// another zone the expected seconds would be off by its offset.
TEST(ProjectTime, ParsedAsLocalTime)
{
    CUtcTimeZone utc;
    // One day of 86400 seconds plus 10 seconds gives 86410.
    EXPECT_EQ(ParseProjectTime("1970-01-02 00:00:10"), 86410);
    EXPECT_EQ(ParseProjectTime("70-01-02 00:00:10"), 86410); // years since 1900
    // A date without a time means midnight, and 1970 had 365 days.
    EXPECT_EQ(ParseProjectTime("1971-01-01"), 86400 * 365);
}

} // namespace
