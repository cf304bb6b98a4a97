/*
 * Tests how a lens travels between a CLens and its file, first as XML text in string streams, then
 * as real files in a temporary folder. The text tests fix the exact output, the limits applied
 * while reading and the effect of element order. The file tests write bytes in plain, scrambled
 * and older binary form and check which one the reader picks from the first four bytes. Outcomes
 * are judged by message numbers in a CError together with the state the lens is left in, since a
 * failed read may reset the lens or leave it as it was.
 */
#include "engine/documents/FileScrambler.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LensFile.h"
#include "engine/documents/tests/LegacyArchiveWriter.h"
#include "engine/documents/tests/ProjectFileTestSupport.h"
#include "engine/project/lens/Lens.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace Vantor;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

// The body brings its own tabs and line ends; only the declaration and the root element are added
// around it.
std::string Document(const std::string& body) { return std::string(kDeclaration) + "<vantorLens>\n" + body + "</vantorLens>\n"; }

// Looks through the whole list, as one read may report several warnings and the wanted one need
// not come first.
bool HasWarning(const CError& error, int32_t id)
{
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        if (error.GetWarningIdAt(i) == id) return true;
    return false;
}

// Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which a
// function returning a string does not allow.
std::string WriteToString(const CLens& lens)
{
    std::ostringstream out;
    CError error;
    EXPECT_TRUE(WriteLensXml(out, lens, error));
    return out.str();
}

TEST(LensXml, AResetLensWritesOnlyTheFieldOfViewAndTheCustomTags)
{
    CLens lens;
    lens.SetDescription("Plain & simple");
    // Compared as a whole, so an extra element or a changed order fails. The field of view appears
    // although 58 is the reset value, and the ampersand stays unescaped because it stands inside
    // CDATA.
    EXPECT_EQ(WriteToString(lens), std::string(kDeclaration) +
                                       "<vantorLens>\n"
                                       "\t<description><![CDATA[Plain & simple]]></description>\n"
                                       "\t<mfov>58</mfov>\n"
                                       "\t<userCustomTags>\n"
                                       "\t</userCustomTags>\n"
                                       "</vantorLens>\n");
}

TEST(LensXml, EveryValueSurvivesAWriteAndARead)
{
    CLens lens;
    lens.SetName("Written");
    lens.SetType(ELensType::CircularFisheye);
    lens.SetFieldOfView(200);
    lens.SetTilt(-12.5);
    lens.SetRoll(3.25);
    lens.GetDistortion().SetK1(-7);
    lens.GetDistortion().SetK2(12);
    lens.GetDistortion().SetK3(50);
    lens.GetMisalignment().SetHorizontal(-4);
    lens.GetMisalignment().SetVertical(9);
    lens.SetCircleXCenter(0.25);
    lens.SetCircleYCenter(0.75);
    lens.SetClampedCircleRadius(0.4);
    const std::string text = WriteToString(lens);
    // The explanatory XML comment belongs to the expected text. The type is looked for as the
    // number 2, which must read back as CircularFisheye.
    EXPECT_NE(text.find("\t<!-- 0: rectilinear lens type, 1: full-frame fisheye lens type-->\n\t<type>2</type>\n"),
              std::string::npos);

    CLens read;
    CError error;
    std::istringstream in(text);
    ParseLensXml(in, "Read", read, error);
    EXPECT_FALSE(error.HasErrors() || error.HasWarnings()) << error.GetErrorText() << error.GetWarningText();
    // The name comes from the caller's argument, so "Written" must not reappear.
    EXPECT_EQ(read.GetName(), "Read");
    EXPECT_EQ(read.GetType(), ELensType::CircularFisheye);
    EXPECT_EQ(read.GetFieldOfView(), 200);
    EXPECT_EQ(read.GetTilt().Get(), -12.5);
    EXPECT_EQ(read.GetRoll().Get(), 3.25);
    EXPECT_EQ(read.GetDistortion().GetK1(), -7);
    EXPECT_EQ(read.GetDistortion().GetK2(), 12);
    EXPECT_EQ(read.GetDistortion().GetK3(), 50);
    EXPECT_EQ(read.GetMisalignment().GetHorizontal(), -4);
    EXPECT_EQ(read.GetMisalignment().GetVertical(), 9);
    EXPECT_EQ(read.GetCircleCentre().x, 0.25);
    EXPECT_EQ(read.GetCircleCentre().y, 0.75);
    EXPECT_EQ(read.GetCircleRadius(), 0.4);

    // A centre at exactly 0 is not written and reads back as the reset value.
    lens.SetCircleXCenter(0);
    // The lens named read still holds 0.25 from the first pass, so finding 0.5 afterwards also
    // shows that parsing resets the lens before it applies the elements.
    const std::string zero = WriteToString(lens);
    EXPECT_EQ(zero.find("circleXCenter"), std::string::npos);
    std::istringstream again(zero);
    ParseLensXml(again, "Read", read, error);
    EXPECT_EQ(read.GetCircleCentre().x, 0.5);
}

TEST(LensXml, ReadingAppliesRangesOrderAndPlaces)
{
    struct SCase {
        const char* name;
        std::string body;
        int32_t warning; // 0: none
        std::function<void(const CLens&)> check;
    };
    // Values are limited at the moment they are read: a view of 200 stays 200 once type 2 is
    // known, but becomes 120 while the lens is still rectilinear. Out-of-range numbers are pulled
    // to the limit with a warning, so K2 60 gives 50 and radius 0.7 gives 0.5, while the older
    // distortionK2 10 is doubled to 20. The tilt after the custom tags shows that reading resumes
    // at the right depth after nested elements.
    const SCase cases[] = {
        {"name element ignored", "\t<name>Other</name>\n", 0,
         [](const CLens& l) { EXPECT_EQ(l.GetName(), "Wide"); }},
        {"wide view after the type", "\t<type>2</type>\n\t<mfov>200</mfov>\n", 0,
         [](const CLens& l) { EXPECT_EQ(l.GetFieldOfView(), 200); }},
        {"wide view before the type", "\t<mfov>200</mfov>\n\t<type>2</type>\n", 10160,
         [](const CLens& l) { EXPECT_EQ(l.GetFieldOfView(), 120); }},
        {"K2 above its range", "\t<K2>60</K2>\n", 10158,
         [](const CLens& l) { EXPECT_EQ(l.GetDistortion().GetK2(), 50); }},
        {"older distortion doubled", "\t<distortionK2>10</distortionK2>\n", 0,
         [](const CLens& l) { EXPECT_EQ(l.GetDistortion().GetK2(), 20); }},
        {"radius above its range", "\t<type>2</type>\n\t<circleRadius>0.7</circleRadius>\n", 10160,
         [](const CLens& l) { EXPECT_EQ(l.GetCircleRadius(), 0.5); }},
        {"unknown type ignored", "\t<type>7</type>\n", 0,
         [](const CLens& l) { EXPECT_EQ(l.GetType(), ELensType::Rectilinear); }},
        {"custom tags skipped", "\t<userCustomTags><lens><a><b/></a></lens></userCustomTags>\n\t<tilt>5</tilt>\n", 0,
         [](const CLens& l) { EXPECT_EQ(l.GetTilt().Get(), 5); }},
        {"unknown element", "\t<lens>3</lens>\n", kMessageUnknownLensElement,
         [](const CLens& l) { EXPECT_EQ(l.GetFieldOfView(), 58); }},
        {"element too deep", "\t<tilt><roll>4</roll></tilt>\n", kMessageUnknownLensElement,
         [](const CLens& l) { EXPECT_EQ(l.GetRoll().Get(), 0); }},
    };
    for (const SCase& c : cases) {
        CLens lens;
        // Must be gone after parsing, though none of the bodies has a description element.
        lens.SetDescription("left over from before");
        CError error;
        std::istringstream in(Document(c.body));
        ParseLensXml(in, "Wide", lens, error);
        EXPECT_FALSE(error.HasErrors()) << c.name << ": " << error.GetErrorText();
        EXPECT_EQ(lens.GetDescription(), "") << c.name;
        // A case with a number needs only that warning to be present; a case with 0 allows no
        // warning at all.
        if (c.warning) EXPECT_TRUE(HasWarning(error, c.warning)) << c.name << ": " << error.GetWarningText();
        else EXPECT_FALSE(error.HasWarnings()) << c.name << ": " << error.GetWarningText();
        c.check(lens);
    }

    CLens lens;
    CError error;
    // Well-formed XML with another root element is an error, not merely a warning.
    std::istringstream wrongRoot(std::string(kDeclaration) + "<vantorProject/>");
    ParseLensXml(wrongRoot, "Wide", lens, error);
    EXPECT_EQ(error.GetErrorId(), 10162);
}

// Google Test builds a new fixture object for each test, so files written by one test are not seen
// through another's m_folder.
class LensFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    Testing::CTempFolder m_folder;
};

TEST_F(LensFileTest, TheFirstWordChoosesTheForm)
{
    const std::string plain = Document("\t<description>Tele</description>\n\t<K1>4</K1>\n");
    LegacyTesting::SLegacyLens legacy;
    legacy.description = "Tele";
    // Stored as half the coefficient: 2 here must come back as K2 4.
    legacy.halfK2 = 2;
    legacy.fisheye = true;
    legacy.focalLength = 8; // 4 asin(36 / 32) clamped to 360, then limited to 180

    struct SCase {
        const char* name;
        std::string bytes;
        int32_t error;  // first error, 0 none
        const char* description;
    };
    // The description column tells two kinds of failure apart. When the first word is not
    // recognised the lens is untouched and stays "kept"; when the form is known but its content
    // fails, the lens has already been reset and the text is empty. The explicit length 4 keeps
    // the zero bytes, at which a plain C string would end.
    const SCase cases[] = {
        {"plain", plain, 0, "Tele"},
        {"scrambled", MakeScrambledFile(plain), 0, "Tele"},
        {"older binary", legacy.Bytes(), 0, "Tele"},
        {"older binary cut short", legacy.Bytes().substr(0, 30), kMessageLegacyLensNotConverted, ""},
        {"unknown first word", std::string("\x07\0\0\0", 4) + plain, kMessageLensFileNotRecognised, "kept"},
        {"shorter than a word", "<?", kMessageLensFileNotRecognised, "kept"},
        {"scrambled and empty", MakeScrambledFile(""), 10162, ""},
    };
    for (const SCase& c : cases) {
        LegacyTesting::WriteFile(m_folder / "lens.lens", c.bytes);
        CLens lens;
        lens.SetDescription("kept");
        CError error;
        const bool read = ReadLensFile(Path("lens.lens"), "Chosen", lens, error);
        EXPECT_EQ(read, c.error == 0) << c.name;
        EXPECT_EQ(error.GetErrorId(), c.error) << c.name << ": " << error.GetErrorText();
        EXPECT_EQ(lens.GetDescription(), c.description) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(lens.GetName(), "Chosen") << c.name;
        }
    }

    // Written again because the loop's last case left other bytes under this name.
    LegacyTesting::WriteFile(m_folder / "lens.lens", legacy.Bytes());
    CLens lens;
    CError error;
    ASSERT_TRUE(ReadLensFile(Path("lens.lens"), "Fish", lens, error));
    EXPECT_EQ(lens.GetType(), ELensType::FullFrameFisheye);
    EXPECT_EQ(lens.GetFieldOfView(), 180);
    EXPECT_EQ(lens.GetDistortion().GetK2(), 4);
    EXPECT_TRUE(HasWarning(error, 10160));
}

TEST_F(LensFileTest, AMissingFileOrOneThatIsNoRegularFileResetsTheLens)
{
    CLens lens;
    lens.SetFieldOfView(90);
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so the
    // reader has to refuse both instead of reading them.
    const std::string fifo = Path("pipe.lens");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {Path("none.lens"), fifo, std::string("/dev/zero")}) {
        // Set again in each round because the failed read before it put the view back to 58; 90
        // makes that reset visible.
        lens.SetFieldOfView(90);
        CError error;
        EXPECT_FALSE(ReadLensFile(path, "None", lens, error)) << path;
        EXPECT_EQ(error.GetErrorId(), kMessageLensFileNotOpened) << path;
        EXPECT_EQ(lens.GetFieldOfView(), 58) << path;
    }
}

TEST_F(LensFileTest, WritingCreatesAMissingFolderOneLevelDeep)
{
    CLens lens;
    lens.SetTilt(10);
    CError error;
    ASSERT_TRUE(WriteLensFile(Path("lenses/Tilted.lens"), true, "Tilted", lens, error)) << error.GetErrorText();
    CLens read;
    ASSERT_TRUE(ReadLensFile(Path("lenses/Tilted.lens"), "Tilted", read, error));
    EXPECT_EQ(read.GetTilt().Get(), 10);

    // Two levels are missing here, a and a/b. The write must fail without leaving a behind.
    EXPECT_FALSE(WriteLensFile(Path("a/b/Deep.lens"), true, "Deep", lens, error));
    EXPECT_EQ(error.GetErrorId(), kMessageLensFileNotCreated);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "a"));

    // The scrambled form reads back as well.
    CError scrambledError;
    // Takes a fresh report, as the other one already holds the failure above. The second argument
    // false selects the scrambled form.
    ASSERT_TRUE(WriteLensFile(Path("lenses/Hidden.lens"), false, "Hidden", lens, scrambledError));
    EXPECT_EQ(ProjectFileTesting::ReadBytes(m_folder / "lenses/Hidden.lens").substr(0, 4), std::string("\xB9\x0B\0\0", 4));
    ASSERT_TRUE(ReadLensFile(Path("lenses/Hidden.lens"), "Hidden", read, scrambledError));
    EXPECT_EQ(read.GetTilt().Get(), 10);
}

TEST_F(LensFileTest, ATargetThatCannotBeReplacedIsReported)
{
    // A folder already holds the target's name, so no file can take its place; it must still be a
    // folder afterwards.
    std::filesystem::create_directory(m_folder / "Taken.lens");
    CLens lens;
    CError error;
    EXPECT_FALSE(WriteLensFile(Path("Taken.lens"), true, "Taken", lens, error));
    EXPECT_EQ(error.GetErrorId(), kMessageLensFileNotCreated);
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "Taken.lens"));
}

TEST_F(LensFileTest, AWriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    CLens lens;
    lens.SetDescription("old");
    CError error;
    ASSERT_TRUE(WriteLensFile(Path("Kept.lens"), true, "Kept", lens, error));
    const std::string before = ProjectFileTesting::ReadBytes(m_folder / "Kept.lens");

    // Makes the new text longer than the 1000 bytes allowed below, so the write fails for its size
    // and not for its path.
    lens.SetDescription(std::string(4000, 'n'));
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit returns an error that WriteLensFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copies the old limits so that only the soft one changes; with the hard limit left alone, the
    // process may raise the soft one again.
    rlimit limit = old;
    limit.rlim_cur = 1000; // files may not grow beyond 1000 bytes
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result is kept and checked later, so the limit and the handler are restored before an
    // expectation can fail and print. The limit goes back first, while the signal is still
    // ignored.
    const bool written = WriteLensFile(Path("Kept.lens"), true, "Kept", lens, error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error.GetErrorId(), kMessageLensFileNotCreated);
    // Equal bytes show that the failed write neither shortened nor partly overwrote the earlier
    // file.
    EXPECT_EQ(ProjectFileTesting::ReadBytes(m_folder / "Kept.lens"), before);
}

} // namespace
