// The child side of the movie export, run in the test's process with a stand-in movie writer
// plug-in that logs its arguments and answers as told.
#include "engine/bitmapio/quicktime/MovieChild.h"
#include "engine/bitmapio/quicktime/MovieChildCommand.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "platform/crash/CrashHandler.h"
#include "testing/CommaLocale.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

class MovieChildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQuickTimeVROptions::RestoreBuiltInDefaults();
        SetMovieWriterLibraryPath(QUILVANT_FAKE_MOVIE_WRITER);
        ::setenv("QUILVANT_FAKE_WRITER_LOG", log.c_str(), 1);
        ::unsetenv("QUILVANT_FAKE_WRITER_MODE");
        files = {(temp / "QT_source.bmp").string(), (temp / "QT_work.tmp").string(), (temp / "pano.mov").string()};
    }
    void TearDown() override
    {
        SetMovieWriterLibraryPath({});
        SetProcessCouldUseGUI(false);
        ::unsetenv("QUILVANT_FAKE_WRITER_LOG");
        ::unsetenv("QUILVANT_FAKE_WRITER_MODE");
        CQuickTimeVROptions::RestoreBuiltInDefaults();
    }

    std::vector<std::string> Arguments(bool userInterface = false)
    {
        CQuickTimeVROptions options;
        options.quality = 5;
        options.codec = 1;
        options.panAngle = 270.25;
        options.startAngle = 90.5;
        options.viewWidth = 640;
        options.viewHeight = 480;
        return BuildMovieChildArguments("/opt/quilvant/zeb3", files, options, userInterface);
    }

    std::vector<std::string> Logged() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    Testing::CTempFolder temp;
    const fs::path log = temp / "writer.log";
    SMovieChildFiles files;
};

} // namespace

TEST_F(MovieChildTest, CallsTheWriterWithTheTwelveValues)
{
    EXPECT_EQ(MakeQuickTimeVRMovie(Arguments(true)), 0);
    const std::vector<std::string> expected = {files.sourceImage, "(null)", files.workFile, files.movieFile, "5", "1",
                                               "1", "270.250000", "90.500000", "640", "480", "1"};
    EXPECT_EQ(Logged(), expected);
    EXPECT_TRUE(CouldUseGUI());
}

TEST_F(MovieChildTest, ValuesAreWrittenAndReadInTheCLocale)
{
    Testing::CCommaNumberLocale comma;
    if (!comma.IsInForce()) GTEST_SKIP() << "no comma locale on this system";
    const std::vector<std::string> args = Arguments();
    EXPECT_EQ(args[8], "270.250000");
    EXPECT_EQ(args[9], "90.500000");
    const std::optional<SMovieChildValues> values = ReadMovieChildArguments(args);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->panAngle, 270.25);
    EXPECT_EQ(values->startAngle, 90.5);
    EXPECT_EQ(values->constant, 1);
    EXPECT_FALSE(values->userInterface);
}

TEST_F(MovieChildTest, GivesTheWritersResult)
{
    ::setenv("QUILVANT_FAKE_WRITER_MODE", "35", 1);
    EXPECT_EQ(MakeQuickTimeVRMovie(Arguments()), 35);
}

TEST_F(MovieChildTest, AWrongCountOrAMissingPlugInGives10053WithoutACall)
{
    std::vector<std::string> tenValues = Arguments();
    tenValues.pop_back();
    std::vector<std::string> twelveValues = Arguments();
    twelveValues.push_back("0");
    EXPECT_EQ(MakeQuickTimeVRMovie(tenValues), kMovieChildUnusable);
    EXPECT_EQ(MakeQuickTimeVRMovie(twelveValues), kMovieChildUnusable);
    SetMovieWriterLibraryPath("/nonexistent/libDravik.so");
    EXPECT_EQ(MakeQuickTimeVRMovie(Arguments()), kMovieChildUnusable);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(kMovieChildUnusable, 10053);
}

TEST_F(MovieChildTest, AnExceptionInTheWriterIsReportedAsMakeVRPanoAndGivesMinusOne)
{
    std::vector<std::string> activities;
    const Platform::CrashReporter previous =
        Platform::SetCrashReporter([&](const Platform::SCrashInfo& info) { activities.push_back(info.activity); });
    ::setenv("QUILVANT_FAKE_WRITER_MODE", "throw", 1);
    EXPECT_EQ(MakeQuickTimeVRMovie(Arguments()), kMovieChildCrashed);
    Platform::SetCrashReporter(previous);
    Platform::ResetCrashHandlerState();
    EXPECT_EQ(activities, std::vector<std::string>{"MakeVRPano"});
}

TEST_F(MovieChildTest, AFaultInTheWriterEndsTheChildBySignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("QUILVANT_FAKE_WRITER_MODE", "segv", 1);
    // As in the program: the crash handler records the fault, then the signal ends the process.
    EXPECT_EXIT(
        {
            Platform::SetCrashRecordFolder(temp.Path());
            Platform::InstallCrashSignalHandlers();
            MakeQuickTimeVRMovie(Arguments());
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(MovieChildResultTest, TheLastResultLineCounts)
{
    EXPECT_EQ(FindMovieChildResult("writer noise" + FormatMovieChildResult(-1)), -1);
    const struct {
        const char* output;
        std::optional<int32_t> result;
    } cases[] = {
        {"result 0\n", 0},
        {"noise\nresult 35\n", 35},
        {"result 1\nresult -1", -1},
        {"result 7\r\n", 7},
        {"", std::nullopt},
        {"result\n", std::nullopt},
        {"result 12x\n", std::nullopt},
        {"the result 3\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FindMovieChildResult(c.output), c.result) << c.output;
}
