#include "FakeEnvironment.h"

#include "app/startup/ExitStatus.h"
#include "app/startup/VantorApp.h"
#include "engine/bitmapio/QuickTimeVROptions.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class VantorAppTest : public ::testing::Test {
protected:
    void TearDown() override { Vantor::CQuickTimeVROptions::RestoreBuiltInDefaults(); }

    int Run(std::vector<std::string> arguments)
    {
        std::vector<std::string> args{"zeb3"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        CVantorApp app(environment);
        const int status = app.Main(args);
        mode = app.GetRunMode();
        languageCode = app.GetLanguageCode();
        return status;
    }

    CFakeEnvironment environment;
    int32_t mode = -1;
    std::string languageCode;
};

const Calls kShutdown{"stop threads", "crash shutdown", "release language"};

Calls Then(Calls first, const Calls& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

TEST_F(VantorAppTest, BatchRunStartsTheEngineRunsAndShutsDownInOrder)
{
    environment.batchStatus = 42;
    EXPECT_EQ(Run({"in.xqv", "out.jpg", "-v"}), 42);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(environment.calls,
              Then({"crash handler", "no windows", "application", "first time", "reset directories", "type 3", "gui",
                    "tile memory 1000", "batch", "errors 20042"},
                   kShutdown));
}

TEST_F(VantorAppTest, MovieChildTakesFiftyMegabytesAndSkipsExitInstance)
{
    environment.movieStatus = 7;
    environment.firstTime = false;
    EXPECT_EQ(Run({"-MakeQTVR", "a", "b"}), 7);
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(environment.calls, (Calls{"crash handler", "no windows", "application", "first time", "type 5",
                                        "tile memory 50", "movie", "errors 20007", "stop threads", "crash shutdown"}));
}

TEST_F(VantorAppTest, DesktopStartUpShowsWindowAndChecksDisplayAndHardware)
{
    environment.displayBits = 8;
    environment.figures.freeScratchMB = 100; // the hardware warning too
    environment.optOutAnswer = 1;            // OK: open the preferences
    EXPECT_EQ(Run({"pano.xqv"}), 0);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(environment.calls,
              Then({"crash handler", "windows", "application", "first time", "reset directories", "type 2",
                    "doc templates", "tile memory 1000", "recent files", "main frame", "shell command pano.xqv",
                    "splash", "user folders", "show main window", "first-start help",
                    "box 10341 CheckDisplayAtStartup", "hardware figures 1000", "box 10064 CheckHardwareAtStartup",
                    "command 32825", "message loop"},
                   kShutdown));
}

TEST_F(VantorAppTest, DesktopWarningsFollowTheirPredicatesAndTheAnswer)
{
    const struct {
        uint32_t displayBits;
        uint64_t freeScratchMB;
        int answer;
        bool displayBox, hardwareBox, preferences;
    } cases[] = {
        {32, 5000, 1, false, false, false}, // nothing to warn about
        {16, 499, 2, false, true, false},   // cancelled: no preferences
        {15, 500, 1, true, false, false},
        {24, 0, 5, false, true, false},     // switched off: nothing shown, no preferences
    };
    for (const auto& c : cases) {
        environment = CFakeEnvironment();
        environment.displayBits = c.displayBits;
        environment.figures.freeScratchMB = c.freeScratchMB;
        environment.optOutAnswer = c.answer;
        EXPECT_EQ(Run({}), 0);
        EXPECT_EQ(environment.Called("box 10341 CheckDisplayAtStartup"), c.displayBox) << c.displayBits;
        EXPECT_EQ(environment.Called("box 10064 CheckHardwareAtStartup"), c.hardwareBox) << c.freeScratchMB;
        EXPECT_EQ(environment.Called("command 32825"), c.preferences) << c.answer;
        EXPECT_FALSE(environment.Called("shell command ")); // no document named: none is created
    }
}

TEST_F(VantorAppTest, DesktopWhoseDocumentCannotBeOpenedQuitsWithStatusTwo)
{
    environment.shellCommandWorks = false;
    Run({"missing.xqv"});
    const size_t quit = environment.IndexOf("quit 2");
    ASSERT_NE(quit, std::string::npos);
    EXPECT_EQ(environment.calls[quit + 1], "message loop");
    EXPECT_FALSE(environment.Called("splash"));
}

TEST_F(VantorAppTest, FailedMainFrameEndsTheStartUpWithItsStatus)
{
    environment.mainFrameStatus = kExitNotAvailable;
    EXPECT_EQ(Run({}), kExitNotAvailable);
    const size_t frame = environment.IndexOf("main frame");
    ASSERT_NE(frame, std::string::npos);
    EXPECT_EQ(Calls(environment.calls.begin() + frame + 1, environment.calls.end()),
              Then({"errors 20003"}, kShutdown));
}

TEST_F(VantorAppTest, RegistrationModeNeedsNoApplicationObject)
{
    const struct {
        std::vector<std::string> args;
        Calls steps;
    } cases[] = {
        {{"-RegServer"}, {"register"}},
        {{"-RegServer", "-CleanUpFiles"}, {"register"}},
        {{"-Unregister", "-CleanUpFiles"}, {"unregister", "clean up"}},
        {{"-CleanUpFiles"}, {"clean up"}},
        {{"-Embedding", "-Unregserver"}, {"unregister"}},
    };
    for (const auto& c : cases) {
        environment = CFakeEnvironment();
        EXPECT_EQ(Run(c.args), 0) << c.args.front();
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(languageCode, "enu");
        EXPECT_EQ(environment.calls,
                  Then(Then({"crash handler", "no windows", "registration configuration", "doc templates"}, c.steps),
                       {"close configuration", "crash shutdown", "release language"}))
            << c.args.front();
    }
}

TEST_F(VantorAppTest, RegistrationFailuresGiveTheirStatusAndTheCleanUpStillRuns)
{
    environment.unregisterStatus = kExitNotAvailable;
    environment.cleanUpStatus = kExitCleanUpFailed;
    EXPECT_EQ(Run({"-Unregister", "-CleanUpFiles"}), kExitNotAvailable);
    EXPECT_TRUE(environment.Called("clean up"));
    EXPECT_TRUE(environment.Called("errors 20003"));

    environment = CFakeEnvironment();
    environment.cleanUpStatus = kExitCleanUpFailed;
    EXPECT_EQ(Run({"-CleanUpFiles"}), kExitCleanUpFailed);
}

TEST_F(VantorAppTest, SharpeningSwitchMakesTheApplicationDuringTheParse)
{
    Run({"-s:250", "in.xqv", "out.tif"});
    EXPECT_EQ(Calls(environment.calls.begin(), environment.calls.begin() + 5),
              (Calls{"crash handler", "application", "sharpening 250", "no windows", "first time"}));
    EXPECT_EQ(std::count(environment.calls.begin(), environment.calls.end(), "application"), 1);
}

// -h and --help print the usage; -help and -? open the help page, and print the usage where it
// cannot be opened (no desktop session, no browser). Each ends the start with success.
TEST_F(VantorAppTest, HelpSwitchesShowTheHelpPageOrTheUsageAndEnd)
{
    const struct {
        const char* argument;
        int helpStatus;
        Calls help;
    } cases[] = {
        {"-help", kExitSuccess, {"help"}},
        {"-?", kExitNotAvailable, {"help", "usage"}},
        {"-h", kExitSuccess, {"usage"}},
        {"--help", kExitSuccess, {"usage"}},
        {"--HELP", kExitSuccess, {"usage"}},
    };
    for (const auto& c : cases) {
        environment = CFakeEnvironment();
        environment.helpStatus = c.helpStatus;
        EXPECT_EQ(Run({c.argument}), kExitSuccess) << c.argument;
        EXPECT_EQ(environment.calls,
                  Then(Then({"crash handler", "no windows", "application", "first time", "reset directories", "type 2"},
                            c.help),
                       kShutdown))
            << c.argument;
    }
}

TEST_F(VantorAppTest, EmbeddedStartRegistersTheClassObjects)
{
    EXPECT_EQ(Run({"-Embedding"}), 0);
    EXPECT_EQ(mode, 4);
    EXPECT_LT(environment.IndexOf("class objects"), environment.IndexOf("tile memory 1000"));
    EXPECT_TRUE(environment.Called("message loop"));
    EXPECT_FALSE(environment.Called("doc templates"));

    environment = CFakeEnvironment();
    environment.classObjectsStatus = kExitNotAvailable;
    EXPECT_EQ(Run({"-Automation"}), kExitNotAvailable);
    EXPECT_FALSE(environment.Called("tile memory 1000"));
}

TEST_F(VantorAppTest, HarnessThatAcceptsMakesModeSix)
{
    environment.harnessAccepts = true;
    environment.batchStatus = 0;
    EXPECT_EQ(Run({"-test", "in.xqv", "out.jpg"}), 0);
    EXPECT_EQ(mode, 6);
    EXPECT_LT(environment.IndexOf("harness"), environment.IndexOf("type 6"));
    EXPECT_FALSE(environment.Called("gui")); // the verbose rule is the batch run's (mode 3) alone
    EXPECT_TRUE(environment.Called("batch"));
}

TEST_F(VantorAppTest, RefusedCommandLineEndsBeforeAnythingStarts)
{
    EXPECT_EQ(Run({std::string(kMaxNameLength + 1, 'x'), "out.jpg"}), kExitCommandLine);
    EXPECT_EQ(environment.calls,
              (Calls{"crash handler", "errors " + std::to_string(kMessageNameTooLong), "crash shutdown",
                     "release language"}));
}

TEST_F(VantorAppTest, ShutdownWaitsForCrashReportsAtMostNinetyTimes)
{
    environment.reportsInProgress = 3;
    Run({"in.xqv", "out.jpg"});
    EXPECT_EQ(std::count(environment.calls.begin(), environment.calls.end(), "sleep 2000"), 3);

    environment = CFakeEnvironment();
    environment.reportsInProgress = 1000;
    Run({"in.xqv", "out.jpg"});
    EXPECT_EQ(std::count(environment.calls.begin(), environment.calls.end(), "sleep 2000"), 90);
    EXPECT_EQ(environment.calls.back(), "release language");
}

TEST_F(VantorAppTest, BackgroundThreadsStopBeforeTheLanguageIsReleased)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"in.xqv", "out.jpg"}, std::vector<std::string>{}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"-Embedding"}}) {
        environment = CFakeEnvironment();
        environment.reportsInProgress = 1;
        Run(args);
        const size_t stop = environment.IndexOf("stop threads");
        ASSERT_NE(stop, std::string::npos);
        EXPECT_LT(stop, environment.IndexOf("crash shutdown"));
        EXPECT_LT(environment.IndexOf("sleep 2000"), environment.IndexOf("release language"));
        EXPECT_EQ(environment.calls.back(), "release language");
    }
}

TEST_F(VantorAppTest, CrashReporterMakesTheApplicationReportsAndShutsDownWithoutCrashHandler)
{
    EXPECT_EQ(Run({"-ReportCrash", "/data/BugReports/DMP-12-signal.txt"}), kExitSuccess);
    EXPECT_EQ(environment.calls,
              Then({"application", "report crash /data/BugReports/DMP-12-signal.txt"}, kShutdown));
}

TEST_F(VantorAppTest, ReportCrashWithOtherArgumentsIsNoCrashReporter)
{
    Run({"-ReportCrash", "a", "b"});
    EXPECT_EQ(environment.calls.front(), "crash handler");
}
