/*
 * Checks that ParallelFor runs each item once, keeps worker numbers below the set count, stays on
 * the calling thread with one worker, and passes an item's exception to the caller. The last test
 * covers how the worker count is read from the environment. The count is shared by the whole
 * process, so the fixture resets it after each test.
 */
#include "engine/foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vantor;

namespace {

// Sets the worker count for one test and gives the default back afterwards.
class ParallelForTest : public testing::Test {
protected:
    void TearDown() override { SetWorkerCount(0); }
};

TEST_F(ParallelForTest, EveryItemRunsOnceOnAThreadOfItsNumber)
{
    for (size_t workers : {1u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        SetWorkerCount(workers);
        std::vector<std::atomic<int>> runs(1000);
        // Needs no atomics: each item writes only its own element, and the vector is read after
        // ParallelFor has returned.
        std::vector<size_t> workerOf(runs.size());
        ParallelFor(runs.size(), [&](size_t item, size_t worker) {
            ++runs[item];
            workerOf[item] = worker;
        });
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
        for (size_t w : workerOf) EXPECT_LT(w, workers);
    }
}

TEST_F(ParallelForTest, OneWorkerRunsTheItemsInOrderOnTheCallingThread)
{
    SetWorkerCount(1);
    // A plain vector without a lock is enough only because one thread runs all the items.
    std::vector<size_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    ParallelFor(5, [&](size_t item, size_t worker) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(worker, 0u);
        order.push_back(item);
    });
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
}

TEST_F(ParallelForTest, AnExceptionOfAnItemReachesTheCaller)
{
    SetWorkerCount(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelFor(10000,
                             [&](size_t item, size_t) {
                                 ++ran;
                                 if (item == 10) throw std::runtime_error("item 10");
                                 // Slow items after it, so a busy machine still sees the stop.
                                 if (item > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 10000); // the items after it were not handed out
}

TEST_F(ParallelForTest, TheWorkerCountComesFromTheEnvironment)
{
    struct Case {
        const char* value;
        size_t expected; // 0: the machine's hardware threads
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const char* named = std::getenv("QUILVANT_WORKER_THREADS");
    // Copied, because the pointer from getenv may become invalid once setenv changes the variable.
    const std::string original = named ? named : "";
    for (const Case& c : {Case{"3", 3}, Case{"1", 1}, Case{"0", 0}, Case{"many", 0}, Case{"4x", 0}, Case{"999", 0}}) {
        SCOPED_TRACE(c.value);
        ::setenv("QUILVANT_WORKER_THREADS", c.value, 1);
        // Must follow setenv: 0 drops the explicit count, so the variable decides again. "4x" and
        // "999" then fall back to the hardware count just as "0" does.
        SetWorkerCount(0);
        EXPECT_EQ(GetWorkerCount(), c.expected ? c.expected : hardware);
    }
    ::unsetenv("QUILVANT_WORKER_THREADS");
    SetWorkerCount(0);
    EXPECT_EQ(GetWorkerCount(), hardware);
    EXPECT_EQ(ParallelThreadCount(1), 1u);
    if (named) ::setenv("QUILVANT_WORKER_THREADS", original.c_str(), 1);
    // Comes after the variable is restored, so that later tests do not keep a count taken while it
    // was unset.
    SetWorkerCount(0);
}

} // namespace
