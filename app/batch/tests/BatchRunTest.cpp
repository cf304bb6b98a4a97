// The batch run in the test process: the result saved, the log texts of the run, the progress
// lines and a stop by signal. The program's exit statuses and messages are tested by running it
// (app/startup/tests/BatchProgramTest.cpp).
#include "app/batch/BatchRun.h"

#include "app/batch/tests/BatchTesting.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace BatchTesting;
using Vantor::CError;

namespace {

// Keeps every text the run logs and can raise SIGINT from inside Write. The signal is raised on
// the thread that logs, so its handler has run before Write returns and the test needs no timing.
class CRecordingLog : public Vantor::ILog {
public:
    bool IsEnabled() override { return true; }
    void Write(int32_t, const char* text) override
    {
        texts.emplace_back(text);
        if (interrupt) std::raise(SIGINT);
    }

    std::vector<std::string> texts;
    bool interrupt = false;
};

class BatchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file services and the cropping project type are registered before any test opens the
        // project file.
        Vantor::Documents::InstallDocumentFileServices();
        Vantor::RegisterBatchCroppingProjectType();
        testing::internal::CaptureStderr(); // the test program has no language bundle beside it
        Vantor::CApplication::GetInstance();
        testing::internal::GetCapturedStderr();
        WriteGreyPng(temp / "page.png", 40, 30, 3);
        // The crop runs from (8, 6) to (32, 24) in the 40 by 30 picture, so the result is 32 - 8 =
        // 24 wide and 24 - 6 = 18 high, the sizes the tests check.
        WriteCroppingProject(temp / "crop.xqv", {{temp / "page.png", 40, 30, 8, 6, 32, 24}});
    }

    SBatchJob Job(const std::string& output)
    {
        SBatchJob job;
        job.projectFile = (temp / "crop.xqv").string();
        job.saveArguments.SetOutputFileName((temp / output).string());
        // The job shares the fixture's log, so its texts can still be read after the run.
        job.log = log.Get();
        return job;
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    Vantor::CSmartPtr<CRecordingLog> log = Vantor::MakeCounted<CRecordingLog>();
};

} // namespace

TEST_F(BatchRun, SavesTheResultOfAFullRunAndWritesTheRunToTheLog)
{
    CError report;
    EXPECT_EQ(RunBatchJob(Job("out.png"), report), EBatchOutcome::Saved) << report.GetErrorText();
    EXPECT_FALSE(report.HasErrors());
    // The full-size crop, not a thumbnail of it.
    EXPECT_EQ(CountWrongPixels(temp / "out.png", 24, 18, 3, 8, 6), 0);
    // The run also writes this crop beside its source picture, under a name the job never gives.
    EXPECT_EQ(CountWrongPixels(temp / "page_crop.png", 24, 18, 3, 8, 6), 0);
    ASSERT_FALSE(log->texts.empty());
    EXPECT_NE(log->texts.front().find("crop.xqv"), std::string::npos) << log->texts.front();
}

TEST_F(BatchRun, PrintsOneLinePerStepWithItsPercentage)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_TRUE(stream);
    SBatchJob job = Job("out.png");
    // liveProgress stays false, so a line is printed only when its step ends.
    job.progressStream = stream;
    CError report;
    EXPECT_EQ(RunBatchJob(std::move(job), report), EBatchOutcome::Saved) << report.GetErrorText();
    // Going back to the start is also what allows reading after writing on the same stream.
    std::rewind(stream);
    std::string lines;
    for (int c; (c = std::fgetc(stream)) != EOF;) lines += char(c);
    std::fclose(stream);
    // The percentage is padded to three places, so 100 has just the one separating space before
    // it.
    EXPECT_NE(lines.find(" 100%\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find('\r'), std::string::npos) << "only a terminal has its line rewritten";
}

TEST_F(BatchRun, AnInterruptSignalCancelsTheRunAndNothingIsSaved)
{
    log->interrupt = true; // the signal comes as the run starts
    CError report;
    EXPECT_EQ(RunBatchJob(Job("out.png"), report), EBatchOutcome::Cancelled);
    // Cancelling replaces the errors of the stopped run with a single one, hence exactly one here.
    EXPECT_EQ(report.GetErrorCount(), 1u) << report.GetErrorText();
    EXPECT_EQ(report.GetErrorIdAt(0), kMessageRunCancelled) << report.GetErrorText();
    EXPECT_FALSE(fs::exists(temp / "out.png"));

    // The guard is gone with the run: the usual handler is back.
    struct sigaction current {};
    // With no new action given, this call only reads the current one.
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// The names hold a slash, more characters than common file systems allow in a file name, a line
// feed and a parent folder step. Each must still give one file directly in the lens folder and
// come back as the stock lens name.
TEST_F(BatchRun, ALensOfAnyNameIsKeptAsAStockLensInTheLensFolder)
{
    const fs::path folder = Vantor::CApplication::GetInstance().GetConfiguration().GetPanoramaLensFolder();
    std::string text;
    {
        std::ifstream in(temp / "crop.xqv");
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    const std::string afterType = "</projectType>\n";
    const std::vector<std::string> names = {"EF 17-40mm f/4L", std::string(300, 'L'), "line\nfeed", "../x"};
    for (const std::string& name : names) {
        // A lens left by the previous name would break the count of one file below.
        fs::remove_all(folder);
        std::string withLens = text;
        // The lens goes right after the project type's closing tag, into a fresh copy of the
        // original text, so lenses do not pile up over the rounds.
        withLens.insert(withLens.find(afterType) + afterType.size(),
                        "\t<vantorLens>\n\t\t<name>" + name + "</name>\n\t</vantorLens>\n");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the run reads it.
        std::ofstream(temp / "crop.xqv") << withLens;

        CError report;
        EXPECT_EQ(RunBatchJob(Job("out.png"), report), EBatchOutcome::Saved) << name << ": " << report.GetErrorText();
        EXPECT_EQ(report.GetWarningCount(), 0u) << report.GetWarningText();
        std::vector<fs::path> files;
        // The recursive walk lists folders too, so a name split at its slash into a subfolder
        // would give more than one entry.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u) << name;
        EXPECT_EQ(files[0].parent_path(), fs::path(folder).parent_path()) << name;
        EXPECT_EQ(files[0].extension(), ".lens") << name;
        // Texts of project files are read with CR LF line ends.
        const std::string read = name == "line\nfeed" ? "line\r\nfeed" : name;
        EXPECT_EQ(Vantor::CApplication::GetInstance().GetStockLensNames(nullptr), std::vector<std::string>{read});
    }
    fs::remove_all(folder);
}
