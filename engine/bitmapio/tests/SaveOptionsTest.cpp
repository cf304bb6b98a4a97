/*
 * Checks how save options given as text become format, depth, quality, compression and movie
 * settings. Single options go through ParseOption, which returns false when it has consumed the
 * option and true when the option is not its own; CheckOption reports bad values, and ParseOptions
 * applies a whole line or nothing, returning true on success. NormalizeCompression then matches
 * the compression to the format through the registry, and ApplyTo copies the outcome into the
 * arguments of a save. Output names and format options both set the format, so the later call
 * wins.
 */
#include "FakeLibraries.h"

#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"

#include <gtest/gtest.h>

using namespace BitmapIOTesting;

namespace {

// Movie options end as the process-wide defaults; every test starts from the built-in ones.
class SaveOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
    void TearDown() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }

    // Options blocks receive the address of this registry. As a fixture member it outlives the
    // locals of a test body.
    SProgramLikeRegistry program;
};

// Groups the four fields a depth option can touch, so one comparison covers them together and a
// failure prints them side by side.
struct SDepth {
    bool given;
    int32_t colourType;
    bool sixteenBits;
    bool alpha;
    bool operator==(const SDepth&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SDepth& d)
{
    return out << "given " << d.given << " type " << d.colourType << " sixteen " << d.sixteenBits << " alpha " << d.alpha;
}

} // namespace

TEST_F(SaveOptionsTest, DepthOptions)
{
    // Each starts from type 16 with sixteen bits and alpha set, so "unchanged" shows.
    const struct {
        // A depth option sets the colour type but touches the two flags only where its depth
        // demands it: b:16 clears alpha, b:16a and b:32 clear sixteen bits, and b:24 leaves both
        // as they were. Letter case is ignored, and so is text after a known depth, as in b:24xyz.
        const char* option;
        SDepth expected;
    } cases[] = {
        {"b:0", {true, 8, true, true}},     {"b:1", {true, 1, true, true}},
        {"b:4", {true, 2, true, true}},     {"b:8", {true, 4, true, true}},
        {"B:8G", {true, 8, true, true}},    {"b:16", {true, 8, true, false}},
        {"b:16a", {true, 8, false, true}},  {"b:24", {true, 16, true, true}},
        {"b:32", {true, 16, false, true}},  {"b:32g", {true, 8, true, true}},
        {"b:48", {true, 16, true, true}},   {"b:64", {true, 16, true, true}},
        {"b:12", {false, 16, true, true}},  {"b:24xyz", {true, 16, true, true}},
    };
    for (const auto& c : cases) {
        CStandardBitmapFileSaveArguments options(&program.registry);
        options.sixteenBits = options.alpha = true;
        // False means the option was recognised, which holds even for the unknown depth b:12.
        EXPECT_FALSE(options.ParseOption(c.option)) << c.option;
        EXPECT_EQ((SDepth{options.depthGiven, options.colourType, options.sixteenBits, options.alpha}), c.expected)
            << c.option;
    }
    // A depth outside the table clears "depth given" and keeps the rest.
    CStandardBitmapFileSaveArguments options(&program.registry);
    // Alpha was never set in this block and is still false after b:48, so that option raises
    // sixteen bits but not alpha. After b:12, type 16 and sixteen bits remain from b:48.
    options.ParseOption("b:48");
    options.ParseOption("b:12");
    EXPECT_EQ((SDepth{options.depthGiven, options.colourType, options.sixteenBits, options.alpha}),
              (SDepth{false, 16, true, false}));
}

TEST_F(SaveOptionsTest, QualityCompressionDitheringAndMetadata)
{
    const struct {
        // The compression name starts at the fourth character whatever the third one is, so cmjpeg
        // yields "peg". Dithering names are compared by their first letters only, which is why FSx
        // counts as FS. Rows without a quality option expect the initial quality of 1.
        const char* option;
        int32_t quality;
        const char* compression;
        int32_t dithering;
        int32_t allMetadata;
    } cases[] = {
        {"C:75", 75, "", 0, 0},
        {"c:255", 255, "", 0, 0},
        {"cm:LZW", 1, "LZW", 0, 0},
        {"cmjpeg", 1, "peg", 0, 0},
        {"cm:123456789012345", 1, "123456789012345", 0, 0}, // the longest that fits
        {"CM:averyveryverylongname", 1, "", 0, 0}, // too long: refused, never cut
        {"d:sa", 1, "", 2, 0},
        {"d:FSx", 1, "", 1, 0},
        {"d:none", 1, "", 0, 0},
        {"t", 1, "", 0, -1},
        {"T", 1, "", 0, -1},
    };
    for (const auto& c : cases) {
        CStandardBitmapFileSaveArguments options(&program.registry);
        EXPECT_FALSE(options.ParseOption(c.option)) << c.option;
        EXPECT_EQ(options.quality, c.quality) << c.option;
        // Only c: with a number marks the quality as given; in cm: the second character is m. The
        // bit 0x20 turns an ASCII capital into its small letter, and for the one-letter option the
        // second character read is the terminating zero.
        EXPECT_EQ(options.qualityGiven, c.option[1] == ':' && (c.option[0] | 0x20) == 'c') << c.option;
        EXPECT_STREQ(options.GetCompressionName(), c.compression) << c.option;
        EXPECT_EQ(options.dithering, c.dithering) << c.option;
        EXPECT_EQ(options.allMetadata, c.allMetadata) << c.option;
    }
}

TEST_F(SaveOptionsTest, CompressionFactorOutsideOneTo255IsRefusedNeverClamped)
{
    // The whole text after the colon must be a number from 1 to 255: a blank, a fraction or
    // trailing letters are refused, unlike the trailing text of a depth option. The value
    // 99999999999 exceeds 32 bits and must not wrap into the range.
    for (const char* option : {"c:0", "c:256", "c:900", "c:-4", "c:99999999999", "c:", "c:80x", "c: 80", "C:1.5"}) {
        CError report;
        EXPECT_FALSE(CStandardBitmapFileSaveArguments::CheckOption(option, report)) << option;
        EXPECT_EQ(report.GetErrorId(), CStandardBitmapFileSaveArguments::kMessageQualityOutOfRange) << option;
        EXPECT_NE(std::string(report.GetErrorText()).find(option), std::string::npos) << report.GetErrorText();
        CStandardBitmapFileSaveArguments options(&program.registry);
        // ParseOption still claims the option as its own but leaves the quality alone, so its
        // result does not reveal the bad value; only CheckOption does.
        EXPECT_FALSE(options.ParseOption(option)) << option;
        EXPECT_EQ(options.quality, 1) << option;
        EXPECT_FALSE(options.qualityGiven) << option;
    }
    CError report;
    // A leading zero is allowed, so 080 reads as decimal 80.
    for (const char* option : {"c:1", "c:255", "C:080"})
        EXPECT_TRUE(CStandardBitmapFileSaveArguments::CheckOption(option, report)) << option;
    EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();
}

TEST_F(SaveOptionsTest, CheckOptionRefusesACompressionNameThatDoesNotFit)
{
    CError report;
    // The limit of 15 characters applies to compression names only: a longer format name passes,
    // and so does a bare cm without a value.
    for (const char* option : {"cm:LZW", "cm:123456789012345", "f:averyveryverylongformatname", "cm"})
        EXPECT_TRUE(CStandardBitmapFileSaveArguments::CheckOption(option, report)) << option;
    EXPECT_FALSE(report.HasErrors());
    EXPECT_FALSE(CStandardBitmapFileSaveArguments::CheckOption("cm:1234567890123456", report));
    EXPECT_EQ(report.GetErrorId(), CStandardBitmapFileSaveArguments::kMessageCompressionNameTooLong);
    EXPECT_NE(std::string(report.GetErrorText()).find("\"1234567890123456\""), std::string::npos);
}

TEST_F(SaveOptionsTest, MovieOptions)
{
    CStandardBitmapFileSaveArguments options(&program.registry);
    // qtw and qth set the view, while qtiw sets the source width, which is rounded at once: 1000 /
    // 24 is 41.67, giving 42 x 24 = 1008. The source height keeps its default because the option
    // does not ask for a new one.
    for (const char* option : {"qtc:cinepak", "qtq:6", "qtp:180.5", "qts:20", "qtw:640", "qth:480", "qtiw:1000",
                               "qta:p"})
        EXPECT_FALSE(options.ParseOption(option)) << option;
    const CQuickTimeVROptions& movie = options.movieOptions;
    EXPECT_EQ(movie.codec, 1);
    EXPECT_EQ(movie.quality, 6);
    EXPECT_EQ(movie.panAngle, 180.5);
    EXPECT_EQ(movie.startAngle, 20);
    EXPECT_EQ(movie.viewWidth, 640);
    EXPECT_EQ(movie.viewHeight, 480);
    EXPECT_EQ(movie.sourceWidth, 1008); // the nearest multiple of 24
    EXPECT_EQ(movie.sourceHeight, 300); // not recomputed
    EXPECT_TRUE(options.movieSourceWidthGiven);
    EXPECT_EQ(movie.verticalViewMode, 2);

    options.ParseOption("qtc:JPG");
    options.ParseOption("qta:Centre");
    // The number parser accepts the word nan, so the value has to be caught afterwards; it ends as
    // 0, meaning no pan angle.
    options.ParseOption("qtp:nan");
    EXPECT_EQ(movie.codec, 2);
    EXPECT_EQ(movie.verticalViewMode, 1);
    EXPECT_EQ(movie.panAngle, 0);
    // An unknown codec or an empty view mode returns the field to 0 instead of keeping the earlier
    // choice of 2 or 1.
    options.ParseOption("qtc:mpeg");
    options.ParseOption("qta:");
    options.ParseOption("qtiw:3");
    EXPECT_EQ(movie.codec, 0);
    EXPECT_EQ(movie.verticalViewMode, 0);
    EXPECT_EQ(movie.sourceWidth, 24);
}

TEST_F(SaveOptionsTest, OtherFlagsAreNotSaveOptions)
{
    CStandardBitmapFileSaveArguments options(&program.registry);
    // True hands the option back to the caller. The letter t counts only when it stands alone, and
    // f and q need the rest of their option, so near misses such as tt and qt:1 are left for
    // others.
    for (const char* option : {"verbose", "x:3", "tt", "", "q", "qt:1", "f"}) EXPECT_TRUE(options.ParseOption(option)) << option;
    EXPECT_FALSE(options.depthGiven);
    EXPECT_STREQ(options.GetFormatName(), "bmp");
    EXPECT_STREQ(options.GetCompressionName(), "");
}

TEST_F(SaveOptionsTest, FormatFromOptionAndFileName)
{
    CStandardBitmapFileSaveArguments options(&program.registry);
    EXPECT_TRUE(options.SetFormat("JPEG"));
    EXPECT_STREQ(options.GetFormatName(), "jpg");
    // An unknown format is reported by the result but stored all the same, so the name remains
    // available and the refusal comes later, from NormalizeCompression.
    EXPECT_FALSE(options.SetFormat("nosuch"));
    EXPECT_STREQ(options.GetFormatName(), "nosuch");
    EXPECT_FALSE(options.NormalizeCompression()) << "an unknown format is refused, never written as another";

    // Aliases are replaced by the registry's own name, whether they come from an option or from an
    // extension: tiff becomes tif, and .JPG becomes jpg.
    options.ParseOption("f:tiff");
    EXPECT_STREQ(options.GetFormatName(), "tif");
    options.SetOutputFileName("/photos/pano.JPG");
    EXPECT_STREQ(options.GetFormatName(), "jpg");
    // A dot in a folder name names no format.
    options.SetOutputFileName("/photos.2024/pano");
    EXPECT_STREQ(options.GetFormatName(), "jpg");
    // An unknown extension replaces the earlier jpg rather than being ignored.
    options.SetOutputFileName("/photos/pano.xyz");
    EXPECT_STREQ(options.GetFormatName(), "xyz");
}

TEST_F(SaveOptionsTest, ParseOptionsSplitsWordsAsAShellDoes)
{
    // Words end at blanks or tabs and start with - or /. Quotes may enclose a whole word or just a
    // part of it, and a backslash keeps the next character literal. The value runs from the first
    // colon to the end of the word, so "HTML PTViewer:jpg" keeps its own colon.
    const struct {
        const char* text;
        const char* format;
        int32_t quality;
        bool alpha;
    } cases[] = {
        {"  -f:tif\t/c:80 -t  /b:16a ", "tif", 80, true},
        {"\"-f:HTML PTViewer:jpg\"", "HTML PTViewer:jpg", 1, false},
        {"-f:\"HTML PTViewer:jpg\" -c:9", "HTML PTViewer:jpg", 9, false},
        {"'-f:HTML PTViewer:jpg'", "HTML PTViewer:jpg", 1, false},
        {"-f:HTML\\ PTViewer:jpg", "HTML PTViewer:jpg", 1, false},
        {"\"-f:a \\\"b\\\" \\\\c\"", "a \"b\" \\c", 1, false},
        {"", "bmp", 1, false},
    };
    for (const auto& c : cases) {
        CStandardBitmapFileSaveArguments options(&program.registry);
        CError report;
        // Here true means success, the reverse of ParseOption. Empty text succeeds too and changes
        // nothing.
        EXPECT_TRUE(options.ParseOptions(c.text, report)) << c.text << ": " << report.GetErrorText();
        EXPECT_STREQ(options.GetFormatName(), c.format) << c.text;
        EXPECT_EQ(options.quality, c.quality) << c.text;
        EXPECT_EQ(options.alpha, c.alpha) << c.text;
    }
}

TEST_F(SaveOptionsTest, ParseOptionsRefusesTheWholeTextForOneBadWord)
{
    // Without quotes the first text splits into -f:HTML and PTViewer:jpg, and the second word has
    // no leading - or /, so it is refused. An empty quoted word is refused as well instead of
    // being skipped.
    const struct {
        const char* text;
        int32_t message;
        const char* named; // what the message names
    } cases[] = {
        {"-f:HTML PTViewer:jpg", CStandardBitmapFileSaveArguments::kMessageUnknownSaveOption, "\"PTViewer:jpg\""},
        {"-f:tif cm:zip", CStandardBitmapFileSaveArguments::kMessageUnknownSaveOption, "\"cm:zip\""},
        {"-f:tif -unknown", CStandardBitmapFileSaveArguments::kMessageUnknownSaveOption, "\"-unknown\""},
        {"-f:tif \"\"", CStandardBitmapFileSaveArguments::kMessageUnknownSaveOption, "\"\""},
        {"-f:tif -c:500", CStandardBitmapFileSaveArguments::kMessageQualityOutOfRange, "\"c:500\""},
        {"-f:tif -cm:1234567890123456", CStandardBitmapFileSaveArguments::kMessageCompressionNameTooLong, "1234567890123456"},
        {"\"-f:HTML PTViewer:jpg", CStandardBitmapFileSaveArguments::kMessageUnclosedQuote, "PTViewer"},
        {"-f:tif 'a", CStandardBitmapFileSaveArguments::kMessageUnclosedQuote, "'a"},
    };
    for (const auto& c : cases) {
        CStandardBitmapFileSaveArguments options(&program.registry);
        // Several lines begin with a valid -f:tif. Finding png afterwards shows that the good
        // words before the bad one were not applied either.
        options.ParseOption("f:png");
        CError report;
        EXPECT_FALSE(options.ParseOptions(c.text, report)) << c.text;
        EXPECT_EQ(report.GetErrorId(), c.message) << c.text << ": " << report.GetErrorText();
        EXPECT_NE(std::string(report.GetErrorText()).find(c.named), std::string::npos) << report.GetErrorText();
        EXPECT_STREQ(options.GetFormatName(), "png") << c.text << ": nothing changes";
    }
}

TEST_F(SaveOptionsTest, NormalizeCompression)
{
    // For tif, a quality without a name selects jpeg, a given name wins over that and takes the
    // registry's spelling, and a name the format lacks falls back to none instead of failing.
    // False is kept for a format that cannot be used, and the compression name then stays empty.
    const struct {
        const char* options;
        bool result;
        const char* compression;
    } cases[] = {
        {"-f:tif -c:50", true, "jpeg"},
        {"-f:tif -c:50 -cm:zip", true, "zip"},
        {"-f:tif -cm:lzw", true, "LZW"},
        {"-f:tif -cm:gzip", true, "none"},
        {"-f:tif", true, "none"},
        {"-f:jpg -cm:whatever", true, "default"},
        {"-f:pcd", false, ""},
        {"-f:nosuch", false, ""}, // refused, not written as another format
    };
    for (const auto& c : cases) {
        CStandardBitmapFileSaveArguments options(&program.registry);
        CError report;
        ASSERT_TRUE(options.ParseOptions(c.options, report)) << report.GetErrorText();
        EXPECT_EQ(options.NormalizeCompression(), c.result) << c.options;
        EXPECT_STREQ(options.GetCompressionName(), c.compression) << c.options;
    }
    // A registry without the format: nothing to normalise against.
    const CBitmapIOLibraryRegistry empty;
    // Even the initial format bmp is unknown to an empty registry, so the call fails instead of
    // accepting it unchecked.
    CStandardBitmapFileSaveArguments options(&empty);
    EXPECT_FALSE(options.NormalizeCompression());
}

TEST_F(SaveOptionsTest, ApplyToCopiesOptionsAndCompletesTheExtension)
{
    CStandardBitmapFileSaveArguments options(&program.registry);
    CError report;
    ASSERT_TRUE(options.ParseOptions("-f:jpeg -c:90 -d:fs -t", report)) << report.GetErrorText();
    // The name has no extension, so the format stays jpg from the alias jpeg, and ApplyTo appends
    // .jpg to the file name.
    options.SetOutputFileName("/out/pano");
    CBitmapFileSaveArguments arguments;
    // These values differ from what the options block holds, so an unwanted copy of its depth
    // would show; the metadata value of 0 must be overwritten by the -1 from -t.
    arguments.colourType = kColourTypeTrueColour;
    arguments.sixteenBits = true;
    arguments.allMetadata = 0;
    options.ApplyTo(arguments);
    EXPECT_EQ(arguments.fileName, "/out/pano.jpg");
    EXPECT_TRUE(arguments.IsFormat("jpg"));
    EXPECT_EQ(arguments.quality, 90);
    EXPECT_EQ(arguments.dithering, 1);
    EXPECT_EQ(arguments.allMetadata, -1);
    // No depth given: the image's own stays.
    EXPECT_EQ(arguments.colourType, kColourTypeTrueColour);
    EXPECT_TRUE(arguments.sixteenBits);

    options.ParseOption("b:8g");
    // The order matters: the file name first sets the format to "anything", and the later f:tif
    // replaces it. An existing extension is kept even though it does not match the format.
    options.SetOutputFileName("/out/pano.anything");
    options.ParseOption("f:tif");
    options.ApplyTo(arguments);
    EXPECT_EQ(arguments.fileName, "/out/pano.anything");
    EXPECT_EQ(arguments.colourType, kColourTypeGrey);
    EXPECT_FALSE(arguments.sixteenBits); // the options' own, copied with the depth
    EXPECT_TRUE(arguments.IsFormat("TIF"));
}

TEST_F(SaveOptionsTest, EndingOptionsBecomeTheMovieDefaults)
{
    {
        // The movie options are a member of this block and end with it, so the view width reaches
        // the process-wide defaults without an explicit call.
        CStandardBitmapFileSaveArguments options(&program.registry);
        options.ParseOption("qtw:800");
    }
    EXPECT_EQ(CQuickTimeVROptions::GetDefaults().viewWidth, 800);
}
