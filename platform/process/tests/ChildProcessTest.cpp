#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>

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
