// The batch run's movie step as a person meets it: a termination signal stops it like any step
// (its child and work folder go with it), a run killed outright takes its child along and leaves
// the work folder to the next run, and movie options out of range are refused before the run.
#include "app/batch/tests/BatchTesting.h"
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

using namespace BatchTesting;
using namespace ProgramRunner;
using namespace std::chrono_literals;

namespace {

struct SMovieChild {
    pid_t pid = -1;
    fs::path workFolder; // the folder of its source image
};

// The arguments of the process, one entry each.
std::vector<std::string> CommandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
}

// Ended, or a zombie its parent has not reaped yet.
bool IsGone(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.compare(close + 2, 1, "Z") == 0;
}

bool WaitUntilGone(pid_t pid)
{
    for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms))
        if (IsGone(pid)) return true;
    return IsGone(pid);
}

// The movie child of the parent once it runs, held stopped so that the step cannot end before the
// test acts; none when the parent ended first.
std::optional<SMovieChild> HoldMovieChild(pid_t parent)
{
    const std::string ppid = " " + std::to_string(parent) + " ";
    for (const auto end = std::chrono::steady_clock::now() + 100s; std::chrono::steady_clock::now() < end;) {
        if (IsGone(parent)) return std::nullopt;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
            // pid (comm) state ppid ...
            if (line.compare(line.rfind(')') + 3, ppid.size(), ppid) != 0) continue;
            const pid_t pid = std::stoi(name);
            const std::vector<std::string> args = CommandLineOf(pid);
            if (args.size() < 3 || args[1] != "-MakeQTVR") continue; // not yet past its exec
            ::kill(pid, SIGSTOP);
            return SMovieChild{pid, fs::path(args[2]).parent_path()};
        }
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

class MovieStepProgram : public ::testing::Test {
protected:
    std::vector<std::string> Settings() const
    {
        return {"QUILVANT_DATA_HOME=" + (temp / "data").string(), "QUILVANT_CACHE_HOME=" + (temp / "cache").string()};
    }

    pid_t StartMovie(const fs::path& errors) const
    {
        const fs::path project = Testing::SourceFolder() / "examples/path-row/path-row.xqv";
        return StartProgram({project.string(), movie.string()}, Settings(), errors);
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    const fs::path movie = temp / "row.mov";
};

} // namespace

TEST_F(MovieStepProgram, ATerminationSignalStopsTheMovieStepWithItsChildAndWorkFolder)
{
    const fs::path errors = temp / "stderr.txt";
    const pid_t parent = StartMovie(errors);
    ASSERT_GT(parent, 0);
    const std::optional<SMovieChild> child = HoldMovieChild(parent);
    if (!child) {
        const SResult ended = FinishProgram(parent, errors);
        FAIL() << "no movie child; the run ended with " << ended.status << ": " << ended.errors;
    }
    EXPECT_TRUE(fs::is_directory(child->workFolder));

    ::kill(parent, SIGTERM);
    const SResult result = FinishProgram(parent, errors);
    EXPECT_EQ(result.status, kExitBatchCancelled) << result.errors;
    EXPECT_TRUE(WaitUntilGone(child->pid));
    EXPECT_FALSE(fs::exists(child->workFolder));
    EXPECT_FALSE(fs::exists(movie));
    if (!IsGone(child->pid)) ::kill(child->pid, SIGKILL);
}

TEST_F(MovieStepProgram, AKilledRunTakesItsMovieChildAlongAndTheNextRunRemovesTheWorkFolder)
{
    const fs::path errors = temp / "stderr.txt";
    const pid_t parent = StartMovie(errors);
    ASSERT_GT(parent, 0);
    const std::optional<SMovieChild> child = HoldMovieChild(parent);
    if (!child) {
        const SResult ended = FinishProgram(parent, errors);
        FAIL() << "no movie child; the run ended with " << ended.status << ": " << ended.errors;
    }

    ::kill(parent, SIGKILL);
    EXPECT_EQ(FinishProgram(parent, errors).status, 1000 + SIGKILL);
    EXPECT_TRUE(WaitUntilGone(child->pid)) << "the movie child outlived its parent";
    if (!IsGone(child->pid)) ::kill(child->pid, SIGKILL);
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_TRUE(fs::is_directory(child->workFolder)) << "nobody was left to remove it";

    WriteGreyPng(temp / "page.png", 40, 30, 3);
    WriteCroppingProject(temp / "crop.xqv", {{temp / "page.png", 40, 30, 8, 6, 32, 24}});
    const SResult next = RunProgram({(temp / "crop.xqv").string(), (temp / "out.png").string()}, Settings());
    ASSERT_EQ(next.status, kExitSuccess) << next.errors;
    EXPECT_FALSE(fs::exists(child->workFolder));
}

TEST_F(MovieStepProgram, MovieOptionsOutOfRangeAreRefusedBeforeTheRun)
{
    WriteGreyPng(temp / "page.png", 40, 30, 3);
    WriteCroppingProject(temp / "crop.xqv", {{temp / "page.png", 40, 30, 8, 6, 32, 24}});
    const struct {
        std::vector<std::string> options;
        const char* named;
    } kCases[] = {
        {{"-qtq:0"}, "qtq:"},    {{"-qtq:7"}, "qtq:"},         {{"-qtw:0"}, "qtw:"},
        {{"-qtw:2049"}, "qtw:"}, {{"-qth:-5"}, "qth:"},        {{"-qth:99999"}, "qth:"},
        {{"-qtp:5"}, "qtp:"},    {{"-qtp:-360"}, "qtp:"},      {{"-qtp:361"}, "qtp:"},
        {{"-qts:-1"}, "qts:"},   {{"-qtp:90", "-qts:91"}, "qts:"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options.front());
        std::vector<std::string> args = {(temp / "crop.xqv").string(), movie.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const SResult result = RunProgram(args, Settings());
        EXPECT_EQ(result.status, kExitBatchOutputRefused) << result.errors;
        EXPECT_NE(result.errors.find("error 10789: The movie option \"" + std::string(c.named) + "\" is out of range"),
                  std::string::npos)
            << result.errors;
        EXPECT_FALSE(fs::exists(movie));
        EXPECT_FALSE(fs::exists(temp / "page_crop.png")) << "the run did not start";
    }
}
