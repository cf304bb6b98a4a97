// Runs the program's batch run ("zeb3 PROJECT OUTPUT [save options]") on batch-cropping projects
// over small generated pictures: what it saves, its exit status and its messages.
#include "app/batch/BatchRun.h"
#include "app/batch/tests/BatchTesting.h"
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace BatchTesting;
using namespace ProgramRunner;

namespace {

// Returns the file's bytes unchanged, or an empty string when the file cannot be opened, so a
// missing file shows up as a failed comparison with expected text.
std::string ReadFile(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class BatchProgram : public ::testing::Test {
protected:
    // The last number given to WriteGreyPng sets the generated picture, and CountWrongPixels needs
    // the same number to compare against it: 3 for page.png, 4 for second.png.
    void SetUp() override
    {
        WriteGreyPng(temp / "page.png", 40, 30, 3);
        WriteGreyPng(temp / "second.png", 40, 30, 4);
        // Each picture entry is path, width, height, then left, top, right and bottom of the crop:
        // 8, 6, 32, 24 gives 32 - 8 = 24 by 24 - 6 = 18 pixels.
        WriteCroppingProject(project, {{temp / "page.png", 40, 30, 8, 6, 32, 24}});
    }

    std::string Path(const char* name) const { return (temp / name).string(); }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    const fs::path project = temp / "crop.xqv";
};

} // namespace

TEST_F(BatchProgram, SavesTheCropOfTheProjectWithTheSaveOptions)
{
    const SResult result = RunProgram({project.string(), Path("out.png")});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(result.errors, "") << "no terminal, no verbose switch: no progress lines";
    // The arguments are the expected size 24 x 18, the picture number 3 and the offset 8, 6 at
    // which the crop starts in the source.
    EXPECT_EQ(CountWrongPixels(temp / "out.png", 24, 18, 3, 8, 6), 0);

    // -f: after the name wins; without an extension the format's own is added.
    const SResult tiff = RunProgram({project.string(), Path("out"), "-f:tif", "-v"});
    EXPECT_EQ(tiff.status, kExitSuccess) << tiff.errors;
    EXPECT_EQ(CountWrongPixels(temp / "out.tif", 24, 18, 3, 8, 6), 0);
    EXPECT_NE(tiff.errors.find("100%\n"), std::string::npos) << "verbose prints the steps: " << tiff.errors;
}

TEST_F(BatchProgram, UnknownCompressionFallsBackAndSaves)
{
    // A compression the format does not list: the format's first one. (An unknown format is
    // refused: BatchSaveFormatsTest.)
    const SResult unknownCompression = RunProgram({project.string(), Path("out.png"), "-cm:zzz"});
    EXPECT_EQ(unknownCompression.status, kExitSuccess) << unknownCompression.errors;
    EXPECT_EQ(CountWrongPixels(temp / "out.png", 24, 18, 3, 8, 6), 0);
}

TEST_F(BatchProgram, WarningsAloneAreShownAndTheResultIsSaved)
{
    // No corner flags: the project places them itself and warns.
    WriteCroppingProject(project, {{temp / "page.png", 40, 30}});
    // Only path and size are given for the picture, so the status must stay success while a
    // warning is printed and no error is.
    const SResult result = RunProgram({project.string(), Path("out.png")});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_NE(result.errors.find("warning "), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("error "), std::string::npos) << result.errors;
    EXPECT_TRUE(fs::exists(temp / "out.png"));
}

TEST_F(BatchProgram, EveryFailureExitsWithItsStatusAndItsMessage)
{
    std::ofstream(temp / "file") << "x";
    const std::string kept = ReadFile(project);
    // Keeping half of the project's bytes gives a file that opens but whose XML is incomplete.
    std::ofstream(temp / "truncated.xqv") << kept.substr(0, kept.size() / 2);
    std::ofstream bomb(temp / "bomb.xqv");
    bomb << "<?xml version=\"1.0\"?>\n<!DOCTYPE vantorProject [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each entity from b to j is ten references to the one before. Entity a holds 10 characters, b
    // expands to 100, and j after nine steps to 10^10, so a reader that expanded it fully would
    // need about 10 GB.
    for (char level = 'b'; level <= 'j'; ++level) {
        bomb << "<!ENTITY " << level << " \"";
        for (int i = 0; i < 10; ++i) bomb << '&' << char(level - 1) << ';';
        bomb << "\">\n";
    }
    bomb << "]>\n<vantorProject><projectType>9</projectType><fileSuffix>&j;</fileSuffix></vantorProject>\n";
    bomb.close();
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        int32_t message;
    } cases[] = {
        {"missing project", {Path("missing.xqv"), Path("out.png")}, kExitBatchLoadFailed, kMessageProjectNotLoaded},
        {"truncated project", {Path("truncated.xqv"), Path("out.png")}, kExitBatchLoadFailed, 10162},
        {"entity bomb", {Path("bomb.xqv"), Path("out.png")}, kExitBatchLoadFailed, 10162},
        {"missing output folder", {project.string(), Path("none/out.png")}, kExitBatchOutputRefused,
         kMessageOutputFolderUnusable},
        {"output folder is a file", {project.string(), Path("file/out.png")}, kExitBatchOutputRefused,
         kMessageOutputFolderUnusable},
        {"output is the project", {project.string(), project.string()}, kExitBatchOutputRefused,
         kMessageOutputIsInput},
        {"output is a picture", {project.string(), Path("page.png")}, kExitBatchOutputRefused, kMessageOutputIsInput},
    };
    for (const auto& c : cases) {
        const SResult result = RunProgram(c.args);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.errors;
        // The colon and space after the number keep a longer number with the same beginning from
        // matching.
        EXPECT_NE(result.errors.find("error " + std::to_string(c.message) + ": "), std::string::npos)
            << c.what << ": " << result.errors;
    }
    EXPECT_NE(RunProgram({Path("missing.xqv"), Path("out.png")})
                  .errors.find("The project file \"" + Path("missing.xqv") + "\" could not be loaded."),
              std::string::npos);
    // Checked once after all cases: refusing the project and page.png as outputs must leave both
    // inputs as they were, the project byte for byte and the picture pixel for pixel.
    EXPECT_EQ(ReadFile(project), kept);
    EXPECT_EQ(CountWrongPixels(temp / "page.png", 40, 30, 3, 0, 0), 0);
    EXPECT_FALSE(fs::exists(temp / "out.png"));
}

TEST_F(BatchProgram, AnOutputThatIsNoWritableRegularFileIsRefusedBeforeTheRun)
{
    std::ofstream(temp / "read-only.png") << "kept";
    fs::permissions(temp / "read-only.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Opening a FIFO for writing normally blocks until a reader appears, so a program that opened
    // this output before checking its type would hang here.
    ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0600), 0);
    fs::create_directory(temp / "folder");
    const struct {
        const char* what;
        std::string output;
    } cases[] = {
        {"read-only file", Path("read-only.png")}, {"FIFO", Path("fifo.png")}, {"folder", Path("folder")},
        {"folder with a slash", Path("folder") + "/"}, {"device", "/dev/null"},
    };
    for (const auto& c : cases) {
        const SResult result = RunProgram({project.string(), c.output});
        EXPECT_EQ(result.status, kExitBatchOutputRefused) << c.what << ": " << result.errors;
        EXPECT_NE(result.errors.find("error " + std::to_string(kMessageOutputNotReplaceable) + ": "), std::string::npos)
            << c.what << ": " << result.errors;
        // page_crop.png is the name this picture's crop gets beside its source, so its absence
        // shows that the refusal came first.
        EXPECT_FALSE(fs::exists(temp / "page_crop.png")) << c.what << ": the project was run";
    }
    EXPECT_EQ(ReadFile(temp / "read-only.png"), "kept");
    // The mask limits the comparison to the read, write and execute bits, which must show that the
    // file was not made writable to replace it.
    EXPECT_EQ(fs::status(temp / "read-only.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The type checks would fail if a save had put a regular file in place of the FIFO or the
    // device.
    EXPECT_TRUE(fs::is_fifo(temp / "fifo.png"));
    EXPECT_TRUE(fs::is_empty(temp / "folder"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(BatchProgram, AProjectThatFailsItsChecksIsNotRun)
{
    // A suffix with a path separator (10860) fails the checks before the run.
    WriteCroppingProject(project, {{temp / "page.png", 40, 30, 8, 6, 32, 24}}, "a/b");
    const SResult result = RunProgram({project.string(), Path("out.png")});
    EXPECT_EQ(result.status, kExitBatchInvalidProject) << result.errors;
    // rfind with start 0 can match only at the beginning, so this demands that the check's message
    // is the first thing printed.
    EXPECT_EQ(result.errors.rfind("error 10860: ", 0), 0u) << result.errors;
    EXPECT_FALSE(fs::exists(temp / "out.png"));
    // Joining page with the suffix a/b would lead to a folder named pagea, so this shows that none
    // was created.
    EXPECT_FALSE(fs::exists(temp / "pagea"));
}

TEST_F(BatchProgram, CroppingSeveralImagesSavesEachCropBesideItsSourceAndSucceeds)
{
    // Each picture is saved beside its source; the run leaves no one picture for the output.
    WriteGreyPng(temp / "third.png", 40, 30, 5);
    // The sizes checked below follow from the corners: 20 x 10 at the origin for the second, and
    // 36 - 4 = 32 by 26 - 4 = 22 for the third, each with its own picture number.
    WriteCroppingProject(project, {{temp / "page.png", 40, 30, 8, 6, 32, 24},
                                   {temp / "second.png", 40, 30, 0, 0, 20, 10},
                                   {temp / "third.png", 40, 30, 4, 4, 36, 26}});
    const SResult result = RunProgram({project.string(), Path("out.png")});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(CountWrongPixels(temp / "page_crop.png", 24, 18, 3, 8, 6), 0);
    EXPECT_EQ(CountWrongPixels(temp / "second_crop.png", 20, 10, 4, 0, 0), 0);
    EXPECT_EQ(CountWrongPixels(temp / "third_crop.png", 32, 22, 5, 4, 4), 0);
    EXPECT_FALSE(fs::exists(temp / "out.png"));
}

TEST_F(BatchProgram, TheTestHarnessReceivesTheLogAndMayChangeTheCommandLine)
{
    const fs::path log = temp / "harness.log";
    // The output has no extension and no -f: switch, so out.png can appear only if the harness's
    // change to the command line reaches the save.
    const SResult result = RunProgram({"-test", project.string(), Path("out")},
                                      {"QUILVANT_TEST_HARNESS_LOG=" + log.string(), "QUILVANT_TEST_HARNESS_FORMAT=png"});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(CountWrongPixels(temp / "out.png", 24, 18, 3, 8, 6), 0) << "the harness chose the format";
    const std::string texts = ReadFile(log);
    EXPECT_EQ(texts.rfind("initialize 4\nlog ", 0), 0u) << texts;
    EXPECT_NE(texts.find(project.string()), std::string::npos) << texts;

    // A harness that refuses leaves the batch run of the command line, without its log.
    fs::remove(log);
    const SResult refused = RunProgram({"-test", project.string(), Path("refused.png")},
                                       {"QUILVANT_TEST_HARNESS_LOG=" + log.string(), "QUILVANT_TEST_HARNESS_REFUSE=1"});
    EXPECT_EQ(refused.status, kExitSuccess) << refused.errors;
    EXPECT_TRUE(fs::exists(temp / "refused.png"));
    // The log was deleted before this run, so the exact match proves that only the initialize call
    // was recorded and no log text followed the refusal.
    EXPECT_EQ(ReadFile(log), "initialize 4\n");
}
