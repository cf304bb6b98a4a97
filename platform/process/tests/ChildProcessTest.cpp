#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

SChildOutcome RunShell(const std::string& script, const std::function<bool()>& keepGoing = {})
{
    CChildProcess child;
    EXPECT_EQ(child.Start("/bin/sh", {"sh", "-c", script}), 0);
    return child.Wait(keepGoing, 20ms);
}

} // namespace

TEST(ChildProcessTest, CollectsStandardOutputAndTheExitStatus)
{
    const SChildOutcome outcome = RunShell("printf 'noise\\nresult 35\\n'; exit 10");
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 10);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.output, "noise\nresult 35\n");
}

TEST(ChildProcessTest, ArgumentsArriveUnchangedWithoutAShell)
{
    CChildProcess child;
    ASSERT_EQ(child.Start("/bin/echo", {"echo", "a b", "$HOME", "; rm -rf x", "\"q\""}), 0);
    const SChildOutcome outcome = child.Wait({}, 20ms);
    EXPECT_EQ(outcome.output, "a b $HOME ; rm -rf x \"q\"\n");
}

TEST(ChildProcessTest, ReportsTheSignalThatEndedTheChild)
{
    const SChildOutcome outcome = RunShell("kill -SEGV $$");
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.signal, SIGSEGV);
}

TEST(ChildProcessTest, AStopKillsTheChildAtTheNextPoll)
{
    int asked = 0;
    const auto start = std::chrono::steady_clock::now();
    const SChildOutcome outcome = RunShell("exec sleep 30", [&] { return ++asked < 3; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(ChildProcessTest, RefusesRelativeOrMissingPrograms)
{
    CChildProcess child;
    EXPECT_EQ(child.Start("sh", {"sh"}), EINVAL);
    EXPECT_NE(child.Start("/nonexistent/program", {"program"}), 0);
    EXPECT_FALSE(child.Wait({}, 20ms).started);
}

TEST(ChildProcessTest, TheChildDiesWithTheProcessThatStartedIt)
{
    int pidPipe[2];
    ASSERT_EQ(::pipe(pidPipe), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        // A process that starts a long child and is killed without a chance to stop it.
        CChildProcess child;
        pid_t pid = child.Start("/bin/sleep", {"sleep", "60"}) == 0 ? child.GetPid() : -1;
        [[maybe_unused]] const ssize_t written = ::write(pidPipe[1], &pid, sizeof pid);
        ::pause();
        ::_exit(0);
    }
    ::close(pidPipe[1]);
    pid_t child = -1;
    const ssize_t read = ::read(pidPipe[0], &child, sizeof child);
    ::close(pidPipe[0]);
    ::kill(starter, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    ASSERT_EQ(read, ssize_t(sizeof child));
    ASSERT_GT(child, 0);

    // Gone, or a zombie waiting for its new parent to reap it.
    const auto gone = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const size_t close = line.rfind(')');
        return close != std::string::npos && line.compare(close + 2, 1, "Z") == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!gone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone()) << "child " << child << " outlived its parent";
}
