/*
 * Parses made-up argument lists and compares the names, switches, save options, errors and run
 * mode that come out. The fixture registers two formats, so extensions and -f: switches are
 * resolved against known names, and passes a callback that collects sharpening strengths. Parse
 * builds a new info object in the same storage, so a test must finish with one result before it
 * parses the next line. For the final mode, SelectRunMode takes the raw arguments, the parsed mode
 * and a harness factory, which lets the tests cover a harness that is missing.
 */
#include "app/startup/CommandLineInfo.h"
#include "app/startup/RunMode.h"
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapIOLibrary.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/QuickTimeVROptions.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/Application.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

// Two formats to choose between: "jpg" (alias "jpeg") and "tif" (alias "tiff").
class CFormatsOnly final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "formats"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override { return m_formats; }
    // Loading and saving are refused throughout, because parsing a command line needs the format
    // table but no picture.
    bool GetFileInformation(const std::string&, CBitmapFileInformation&, CError&) override { return false; }
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string&, CIntPoint, IProgressNotifier2*,
                                           const CBitmapFileInformation&, CTileMemoryManager*, int32_t,
                                           CError&) override
    {
        return nullptr;
    }
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments&) override { return false; }
    bool Save(CMultiResolutionBitmapView&, CError&, CIntPoint, CIntPoint, IProgressNotifier2*,
              const CBitmapFileSaveArguments&, const CImageNumber*) override
    {
        return false;
    }

private:
    static constexpr CBitmapFileCompression kDefault[] = {{"default", 0x1F, 0x1F, 0x1F, 0x1F, -1, -1, 0}};
    // The formats are static and point to the static kDefault, so the pointers in m_formats do not
    // depend on one library object's lifetime.
    static inline const CBitmapFileFormat kJpg = {"jpg", "jpeg", 0, -1, -1, 0xFF, kDefault, 1, ".jpg", 1, 1, nullptr, 0};
    static inline const CBitmapFileFormat kTif = {"tif", "tiff", 0, -1, -1, 0xFF, kDefault, 1, ".tif", 1, 1, nullptr, 0};
    std::vector<const CBitmapFileFormat*> m_formats{&kJpg, &kTif};
};

// Holds what a parsed command line refers to. The library is registered in the constructor, before
// the first Parse hands the registry on.
class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() { registry.AddLibrary(MakeCounted<CFormatsOnly>()); }
    // These defaults are reached through a static function and outlive the fixture, so they are
    // reset to keep movie options such as -qtw:640 from reaching the next test.
    void TearDown() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }

    // Parses "zeb3" followed by the arguments.
    CMyCommandLineInfo& Parse(std::vector<std::string> arguments)
    {
        // The arguments are kept in the fixture because SelectRunMode needs them again, program
        // name included, after parsing.
        args = {"zeb3"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // The previous info object is destroyed here, so no switch carries over from an earlier
        // line. The sharpening list is not cleared: strengths add up over several calls in one
        // test.
        info.emplace([this](int32_t strength) { sharpening.push_back(strength); }, &registry);
        ParseCommandLine(args, *info);
        return *info;
    }

    // Declared before info, which is given a pointer to it, so that info is destroyed first.
    BitmapIOInternal::CBitmapIOLibraryRegistry registry;
    std::vector<std::string> args;
    std::optional<CMyCommandLineInfo> info;
    std::vector<int32_t> sharpening;
};

} // namespace

TEST_F(CommandLineTest, RunModeFromTheArguments)
{
    // Answers true whatever the arguments are, unlike the empty factory below, which cannot be
    // called at all.
    const HarnessFactory accepts = [](std::span<const std::string>) { return true; };
    const HarnessFactory missing; // the harness cannot be made
    // Up to one path gives mode 2 and two paths give 3. -Embedding or -automation gives 4 even
    // beside two paths, and the registration and clean-up switches give 0 even beside -Embedding,
    // in either order. Mode 6 needs both -test as the first argument and a working harness.
    // Switches match in any letter case.
    const struct {
        std::vector<std::string> args;
        const HarnessFactory* harness;
        int32_t mode;
    } cases[] = {
        {{}, &missing, 2},
        {{"pano.xqv"}, &missing, 2},
        {{"pano.xqv", "out.jpg"}, &missing, 3},
        {{"-Embedding"}, &missing, 4},
        {{"-automation"}, &missing, 4},
        {{"-Embedding", "pano.xqv", "out.jpg"}, &missing, 4},
        {{"pano.xqv", "out.jpg", "-Embedding"}, &missing, 4},
        {{"-RegServer"}, &missing, 0},
        {{"-Embedding", "-RegServer"}, &missing, 0},
        {{"-RegServer", "-Embedding"}, &missing, 0},
        {{"-Unregister", "-CleanUpFiles"}, &missing, 0},
        {{"-unregserver"}, &missing, 0},
        {{"pano.xqv", "out.jpg", "-cleanupfiles"}, &missing, 0},
        {{"-test", "pano.xqv", "out.jpg"}, &accepts, 6},
        {{"-TEST"}, &accepts, 6},
        {{"-test", "pano.xqv", "out.jpg"}, &missing, 3}, // no harness: the parsed mode stays
        {{"-test"}, &missing, 2},
        {{"pano.xqv", "-test"}, &accepts, 2},            // only as the first argument
        {{"-MakeQTVR", "a", "b"}, &missing, 5},
        {{"-makeqtvr"}, &accepts, 5},
        {{"/test", "x"}, &accepts, 3},                   // two paths, not a switch: a batch run
        {{"/MakeQTVR"}, &missing, 2},
    };
    for (const auto& c : cases) {
        const CMyCommandLineInfo& parsed = Parse(c.args);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        // The first argument is the fixture's list with "zeb3" in front, not c.args, so Parse has
        // to run before this call.
        EXPECT_EQ(SelectRunMode(args, parsed.runMode, *c.harness), c.mode) << shown;
    }
}

TEST_F(CommandLineTest, SwitchesNamesAndTheDesktopsShellCommand)
{
    CMyCommandLineInfo& a = Parse({"-v", "/photos/pano.xqv", "-Unregister", "-help"});
    EXPECT_TRUE(a.verbose);
    EXPECT_TRUE(a.help);
    EXPECT_FALSE(a.usage);
    EXPECT_TRUE(a.unregister);
    EXPECT_EQ(a.inputFileName, "/photos/pano.xqv"); // a leading '/' is a path
    EXPECT_EQ(a.fileName, "/photos/pano.xqv");
    EXPECT_EQ(a.shellCommand, CCommandLineInfo::AppUnregister); // the desktop's parser saw it too
    EXPECT_FALSE(a.regServer);
    EXPECT_FALSE(a.cleanUpFiles);

    // A lone name opens that project, also when a consumed switch is the last argument.
    for (const std::vector<std::string>& line : {std::vector<std::string>{"pano.xqv"},
                                                 std::vector<std::string>{"pano.xqv", "-verbose"},
                                                 std::vector<std::string>{"pano.xqv", "-c:80"}}) {
        // The -verbose and -c:80 cases end in a switch, which must not hide that the name before
        // it is the project to open.
        const CMyCommandLineInfo& b = Parse(line);
        EXPECT_EQ(b.shellCommand, CCommandLineInfo::FileOpen) << line.back();
        EXPECT_TRUE(b.showSplash);
    }
    EXPECT_EQ(Parse({}).shellCommand, CCommandLineInfo::FileNew);
    EXPECT_FALSE(Parse({"-Embedding"}).showSplash);

    // Third and later names are ignored; unknown switches too.
    const CMyCommandLineInfo& c = Parse({"in.xqv", "out.tif", "third.jpg", "-whatever"});
    EXPECT_EQ(c.inputFileName, "in.xqv");
    EXPECT_EQ(c.saveArguments.GetOutputFileName(), "out.tif");
    // The format comes from the second name's extension. The ignored third name ends in .jpg and
    // must not change it.
    EXPECT_STREQ(c.saveArguments.GetFormatName(), "tif");
    EXPECT_FALSE(c.errors.HasErrors());
}

TEST_F(CommandLineTest, SharpeningSwitchHandsItsStrengthOn)
{
    // The switch letter works in both cases, text that is no number counts as 0, and a negative
    // strength is passed on unchanged. One call is made per switch, in the order of the line.
    Parse({"-s:250", "-S:abc", "-s:-20"});
    EXPECT_EQ(sharpening, (std::vector<int32_t>{250, 0, -20}));
}

TEST_F(CommandLineTest, SaveOptionsAndTheOrderOfFormatAndOutputName)
{
    // Whichever names a format last decides. Aliases are turned into the format's own name, so
    // -f:tiff gives "tif" and -F:JPEG gives "jpg". With neither a switch nor an extension the
    // format is "bmp", although the registry here does not hold it.
    const struct {
        std::vector<std::string> args;
        const char* format;
    } cases[] = {
        {{"in.xqv", "out.jpg", "-f:tif"}, "tif"},   // the switch comes later
        {{"-f:tif", "in.xqv", "out.jpg"}, "jpg"},   // the output name's extension comes later
        {{"-f:tiff", "in.xqv", "out"}, "tif"},      // no extension: the switch's format stays
        {{"in.xqv", "out"}, "bmp"},
        {{"in.xqv", "out.xyz"}, "xyz"},             // unknown extension: kept, to be refused
        {{"-F:JPEG", "in.xqv", "/a.b/out"}, "jpg"}, // a dot in a folder names no format
    };
    for (const auto& c : cases) {
        const CMyCommandLineInfo& parsed = Parse(c.args);
        EXPECT_STREQ(parsed.saveArguments.GetFormatName(), c.format) << c.args.front();
    }

    const CMyCommandLineInfo& options = Parse({"-c:1", "-b:16a", "-cm:LZW", "-d:sa", "-t", "-qtw:640", "-verbose"});
    // 1 is the lowest factor accepted here and 255 the highest; the last test has 0 and 999
    // refused.
    EXPECT_EQ(options.saveArguments.quality, 1);
    EXPECT_TRUE(options.saveArguments.qualityGiven);
    EXPECT_TRUE(options.saveArguments.depthGiven);
    EXPECT_EQ(options.saveArguments.colourType, 8);
    EXPECT_TRUE(options.saveArguments.alpha);
    EXPECT_STREQ(options.saveArguments.GetCompressionName(), "LZW");
    EXPECT_EQ(options.saveArguments.dithering, 2);
    EXPECT_EQ(options.saveArguments.allMetadata, -1);
    EXPECT_EQ(options.saveArguments.movieOptions.viewWidth, 640);
    EXPECT_TRUE(options.verbose);
    // This call replaces the object that options refers to, so it has to come after the checks
    // above.
    EXPECT_EQ(Parse({"-c:255"}).saveArguments.quality, 255);
}

TEST_F(CommandLineTest, AMovieChildsValuesAreNotNamesOrSwitches)
{
    // The path is kMaxNameLength + 105 characters long: the slash, the letters and ".mov". Read as
    // an ordinary name it would be refused as too long.
    const std::string longPath = "/" + std::string(kMaxNameLength + 100, 'm') + ".mov";
    const CMyCommandLineInfo& child = Parse({"-MakeQTVR", "/s/QT_source.bmp", "/s/QT_work.tmp", longPath, "4", "0",
                                             "1", "360.000000", "0.000000", "400", "300", "0"});
    EXPECT_FALSE(child.errors.HasErrors());
    // The paths after -MakeQTVR belong to the movie child. Taken as names, the first two would
    // appear as input and output.
    EXPECT_EQ(child.inputFileName, "");
    EXPECT_EQ(child.saveArguments.GetOutputFileName(), "");
    EXPECT_EQ(SelectRunMode(args, child.runMode, {}), 5);
}

TEST_F(CommandLineTest, NamesCompressionsAndFactorsThatDoNotFitAreRefusedNotCut)
{
    // The two lengths lie on either side of the limit: exactly kMaxNameLength characters are
    // accepted, one more is refused.
    const std::string fits(kMaxNameLength, 'a');
    const std::string tooLong(kMaxNameLength + 1, 'b');

    // The second name also has exactly kMaxNameLength characters, counting its slash, so the limit
    // is tried for input and output alike.
    const CMyCommandLineInfo& ok = Parse({fits, "/" + std::string(kMaxNameLength - 1, 'c')});
    EXPECT_FALSE(ok.errors.HasErrors());
    EXPECT_EQ(ok.inputFileName, fits);

    const CMyCommandLineInfo& input = Parse({tooLong, "out.jpg"});
    EXPECT_EQ(input.errors.GetErrorId(), kMessageNameTooLong);
    EXPECT_EQ(input.inputFileName, "");
    // A refused name is left empty but still counts as a name, so out.jpg stays the second one and
    // the line remains a batch run.
    EXPECT_EQ(input.runMode, 3);

    const CMyCommandLineInfo& output = Parse({"in.xqv", tooLong + ".jpg"});
    EXPECT_EQ(output.errors.GetErrorId(), kMessageNameTooLong);
    EXPECT_EQ(output.saveArguments.GetOutputFileName(), "");
    // The extension of a refused output name is not used either: the format stays "bmp" instead of
    // becoming "jpg".
    EXPECT_STREQ(output.saveArguments.GetFormatName(), "bmp");

    // A third name is not kept, so its length does not matter.
    EXPECT_FALSE(Parse({"in.xqv", "out.jpg", tooLong}).errors.HasErrors());

    const CMyCommandLineInfo& compression = Parse({"-cm:averyveryverylongname"});
    EXPECT_EQ(compression.errors.GetErrorId(), CStandardBitmapFileSaveArguments::kMessageCompressionNameTooLong);
    EXPECT_STREQ(compression.saveArguments.GetCompressionName(), "");

    for (const char* factor : {"-c:0", "-c:999"}) {
        const CMyCommandLineInfo& refused = Parse({"in.xqv", "out.jpg", factor});
        EXPECT_EQ(refused.errors.GetErrorId(), CStandardBitmapFileSaveArguments::kMessageQualityOutOfRange) << factor;
        // A refused factor also leaves the flag unset, so the quality does not pass for one the
        // user chose.
        EXPECT_FALSE(refused.saveArguments.qualityGiven) << factor;
    }
}
