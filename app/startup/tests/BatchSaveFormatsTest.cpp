// The batch run's saves in the formats that go beyond the TIFF library's own (TIFF with JPEG and
// CCITT group 4 compression, black-and-white and palette TIFF, flat PSD), each checked by tools
// outside the program: libtiff's tiffinfo and libvips (tools/setup installs both), and the formats
// no library writes refused before the run.
#include "app/batch/BatchRun.h"
#include "app/batch/tests/BatchTesting.h"
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace BatchTesting;
using namespace ProgramRunner;

namespace {

// A tool's path on PATH, or empty.
std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH becomes an empty string, for which the loop makes one pass over an empty entry
    // and finds nothing.
    std::string folders = path ? path : "";
    // Walks the colon-separated entries, with the last one ending at the string's end. For
    // /bin::/usr/bin the entries span 0-4, 5-5 and 6-14; the empty middle one is skipped, and
    // start then becomes 15, past the size of 14, which ends the loop.
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// A status of -1 means that the tool could not be started or did not exit by itself; other values
// are its exit code.
struct SToolResult {
    int status = -1;
    std::string output;
};

// Runs the tool with one file argument (a path of the test's own folder), collecting its output.
SToolResult RunTool(const std::string& tool, const std::vector<std::string>& arguments)
{
    // Single quotes keep the shell from splitting or expanding paths, which holds only while no
    // argument contains a single quote.
    std::string command = "'" + tool + "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " 2>&1";
    SToolResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // Reading to the end before pclose keeps a tool with much output from blocking on a full pipe
    // while it is waited for.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code: a command ended by a signal becomes -1, and
    // the shell's 127 for a command it cannot find is kept.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A colour picture (gradients) saved as PNG.
void WriteColourPng(const fs::path& path, int32_t width, int32_t height)
{
    using namespace Vantor;
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create({width, height}, kPixelRGBA8, 0, nullptr, errors);
    ASSERT_TRUE(bitmap) << errors.GetErrorText();
    auto view = bitmap->CreateView(0, 0, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = view->GetPixelAddress({x, y});
            // The channels stay inside a byte for the 40 x 30 page: red runs from 40 to 196, green
            // from 200 down to 55 and blue below 200. Three different gradients let swapped
            // channels or shifted pixels show.
            p[0] = uint8_t(40 + x * 4), p[1] = uint8_t(200 - y * 5), p[2] = uint8_t(x * y % 200), p[3] = 255;
        }
    CBitmapFileSaveArguments arguments;
    arguments.InitFromBitmap(*bitmap);
    arguments.fileName = path.string();
    arguments.SetFormatName("png");
    ASSERT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {width, height}, nullptr, arguments, nullptr))
        << errors.GetErrorText();
}

class BatchSaveFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiffinfo = FindTool("tiffinfo");
        vips = FindTool("vips");
        vipsheader = FindTool("vipsheader");
        // A missing tool fails the test instead of skipping it, so the independent checks cannot
        // drop out unnoticed.
        ASSERT_FALSE(tiffinfo.empty()) << "tiffinfo is not on PATH (tools/setup installs libtiff-tools)";
        ASSERT_FALSE(vips.empty() || vipsheader.empty()) << "vips is not on PATH (tools/setup installs libvips-tools)";
        WriteColourPng(temp / "page.png", 40, 30);
        WriteCroppingProject(project, {{temp / "page.png", 40, 30, 8, 6, 32, 24}});
    }

    std::string Path(const char* name) const { return (temp / name).string(); }

    // The independent reader opens the whole picture and finds its size and bands (any when empty).
    void ExpectVipsReads(const std::string& file, const char* bands)
    {
        // The size, sample type and bands are expected in one stretch of text. With empty bands
        // the search ends after the comma, so only 24x18 and uchar are checked.
        const SToolResult header = RunTool(vipsheader, {file});
        EXPECT_EQ(header.status, 0) << header.output;
        EXPECT_NE(header.output.find("24x18 uchar, " + std::string(bands)), std::string::npos) << header.output;
        const SToolResult average = RunTool(vips, {"avg", file}); // decodes every pixel
        EXPECT_EQ(average.status, 0) << average.output;
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    const fs::path project = temp / "crop.xqv";
    std::string tiffinfo, vips, vipsheader;
};

} // namespace

TEST_F(BatchSaveFormats, TiffSavesBeyondTheTiffLibraryAreWrittenAsAsked)
{
    // Each case lists the options, the tags expected and the bands vips reports. -c:80 without
    // -cm: is expected to choose JPEG too, -b:1 turns from min-is-black to min-is-white under
    // ccitt4, and palette files count as 3 bands although they store one 8-bit index per pixel.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> tags; // lines tiffinfo prints
        const char* bands;
    } cases[] = {
        {{"-c:80"},
         {"Compression Scheme: JPEG", "Photometric Interpretation: YCbCr", "Bits/Sample: 8"}, "3 bands"},
        {{"-cm:jpeg"},
         {"Compression Scheme: JPEG", "Photometric Interpretation: YCbCr", "Samples/Pixel: 3"}, "3 bands"},
        {{"-b:1"},
         {"Compression Scheme: None", "Photometric Interpretation: min-is-black", "Bits/Sample: 1"}, "1 band"},
        {{"-b:1", "-cm:ccitt4"},
         {"Compression Scheme: CCITT Group 4", "Photometric Interpretation: min-is-white", "Bits/Sample: 1"}, "1 band"},
        {{"-b:8"},
         {"Compression Scheme: None", "Photometric Interpretation: palette color", "Bits/Sample: 8"}, "3 bands"},
        {{"-b:8", "-cm:packbits"},
         {"Compression Scheme: PackBits", "Photometric Interpretation: palette color"}, "3 bands"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front() + (c.options.size() > 1 ? " " + c.options[1] : ""));
        // All cases write the same name, so a file left from the case before could otherwise pass
        // the checks for a save that wrote nothing.
        fs::remove(temp / "out.tif");
        std::vector<std::string> args{project.string(), Path("out.tif")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const SResult result = RunProgram(args);
        ASSERT_EQ(result.status, kExitSuccess) << result.errors;
        const SToolResult info = RunTool(tiffinfo, {Path("out.tif")});
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find("Image Width: 24 Image Length: 18"), std::string::npos) << info.output;
        for (const std::string& tag : c.tags)
            EXPECT_NE(info.output.find(tag), std::string::npos) << tag << "\n" << info.output;
        ExpectVipsReads(Path("out.tif"), c.bands);
    }
}

TEST_F(BatchSaveFormats, AFlatPsdIsWrittenAndReadBack)
{
    const SResult result = RunProgram({project.string(), Path("out.psd")});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    // The four zero bytes stay when the file is missing or empty, so the comparison with the PSD
    // signature then fails.
    std::string head(4, '\0');
    std::ifstream(temp / "out.psd", std::ios::binary).read(head.data(), 4);
    EXPECT_EQ(head, "8BPS");
    ExpectVipsReads(Path("out.psd"), ""); // through ImageMagick, which adds the layer's transparency as a band
    // Our own reader: the crop of the page, pixel for pixel.
    Vantor::CError errors;
    auto saved = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, Path("out.psd"), nullptr);
    auto page = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, Path("page.png"), nullptr);
    ASSERT_TRUE(saved && page) << errors.GetErrorText();
    ASSERT_EQ(saved->GetWidth(), 24);
    ASSERT_EQ(saved->GetHeight(), 18);
    auto from = page->CreateView(0, 0, 0);
    auto to = saved->CreateView(0, 0, 0);
    int32_t wrong = 0;
    // Pixel x, y of the saved crop must equal x + 8, y + 6 of the page; the last one, 23, 17,
    // reads 31, 23, which is inside 40 x 30. Three bytes are compared, so the alpha byte is left
    // out.
    for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = 0; x < 24; ++x)
            wrong += std::memcmp(from->GetPixelAddress({x + 8, y + 6}), to->GetPixelAddress({x, y}), 3) != 0;
    EXPECT_EQ(wrong, 0);
}

// A format written at other depths: the message names the depth asked for, not the format alone.
TEST_F(BatchSaveFormats, DepthsAFormatDoesNotTakeAreRefusedByDepthBeforeTheRun)
{
    for (const char* depth : {"1", "4", "8"}) {
        SCOPED_TRACE(depth);
        const SResult result =
            RunProgram({project.string(), Path("out.psd"), std::string("-b:") + depth, "-v"});
        EXPECT_EQ(result.status, kExitBatchOutputRefused) << result.errors;
        EXPECT_NE(result.errors.find("error " + std::to_string(kMessageDepthNotWritable) + ": "), std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find("\"psd\" does not take the depth -b:" + std::string(depth) + "."),
                  std::string::npos)
            << result.errors;
        // Only the depth message may appear, since psd itself is a format the program writes.
        EXPECT_EQ(result.errors.find(std::to_string(kMessageFormatNotWritable)), std::string::npos) << result.errors;
        EXPECT_FALSE(fs::exists(temp / "out.psd"));
    }
}

TEST_F(BatchSaveFormats, FormatsNoLibraryWritesAreRefusedBeforeTheRun)
{
    // The first argument is a file name put into the test folder, the rest are switches passed as
    // they stand. With out.png and -f:fpx the message must name fpx, because the switch overrides
    // the extension.
    const struct {
        std::vector<std::string> args;
        const char* output;
        const char* format;
    } cases[] = {
        {{"out.fpx"}, "out.fpx", "fpx"},
        {{"out.pct"}, "out.pct", "pct"},
        {{"out.xyz"}, "out.xyz", "xyz"},
        {{"out.png", "-f:fpx"}, "out.png", "fpx"},
        {{"out", "-f:nosuch"}, "out", "nosuch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args{project.string(), Path(c.args.front().c_str())};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        // The verbose switch makes a run print its percentages, which gives meaning to the check
        // below that no percent sign appears.
        args.push_back("-v");
        const SResult result = RunProgram(args);
        EXPECT_EQ(result.status, kExitBatchOutputRefused) << result.errors;
        EXPECT_NE(result.errors.find("error " + std::to_string(kMessageFormatNotWritable) + ": "), std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find(c.format), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find('%'), std::string::npos) << "the run never started: " << result.errors;
        EXPECT_FALSE(fs::exists(temp / c.output));
    }
}
