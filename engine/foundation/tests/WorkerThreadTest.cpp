/*
 * Tests the task queue of a worker thread, tasks on threads of their own, and the crash handling
 * around them. CFnTask wraps a callable: the worker calls Run, the base class calls DoRun, and the
 * outcome is left in atomics that the test thread reads. The fixture starts a worker for each test
 * and collects crash reports. Tests fix the order of events with gates, and often queue an empty
 * last task whose completion shows that the tasks queued before it are over. The handler tests
 * that expect the process to end run it in a child process.
 */
#include "engine/foundation/Exception.h"
#include "engine/foundation/WorkerThread.h"
#include "platform/crash/CrashHandler.h"
#include "testing/Gate.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Vantor;
using namespace std::chrono_literals;

namespace {

// Records the order in which tasks ran.
struct SJournal {
    std::mutex lock;
    std::vector<int> order;
    void Add(int id)
    {
        std::lock_guard<std::mutex> g(lock);
        order.push_back(id);
    }
    // Returns a copy, so the caller can compare it while the worker may still be adding.
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> g(lock);
        return order;
    }
};

using Testing::CGate;

class CFnTask : public CTask {
public:
    explicit CFnTask(std::function<void()> work, std::atomic<int>* deaths = nullptr)
        : CTask("TestTask"), m_work(std::move(work)), m_deaths(deaths) {}
    // The counter is optional and borrowed. It is atomic because the last reference may be dropped
    // on the worker's thread.
    ~CFnTask() override { if (m_deaths) ++*m_deaths; }
    std::atomic<bool> runResult{false};
    std::atomic<bool> done{false};

    bool Run() override
    {
        // The result is stored before done is set, so a thread that has seen done can read
        // runResult. Swapping the two would let a waiter read the initial false.
        runResult = CTask::Run();
        done = true;
        return runResult;
    }

protected:
    void DoRun() override { m_work(); }

private:
    std::function<void()> m_work;
    std::atomic<int>* m_deaths;
};

// A worker thread started for the test and stopped at its end; crash reports are recorded.
class WorkerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler's state belongs to the process, so errors counted by an earlier test would
        // otherwise carry over into this one.
        Platform::ResetCrashHandlerState();
        Platform::SetCrashReporter([this](const Platform::SCrashInfo& info) {
            // The reporter is called where the error happens, often on the worker's thread, while
            // the test may be reading the list.
            std::lock_guard<std::mutex> g(m_reportLock);
            m_reports.push_back(info);
        });
        m_worker = new CWorkerThread;
        CError report;
        // The worker is itself started as a task, through the same call that runs a single CFnTask
        // on its own thread.
        StartTaskThread(m_worker, report);
        ASSERT_FALSE(report.HasErrors());
    }
    void TearDown() override
    {
        // Stop comes first: the reporter captures this fixture, so no task may still be running
        // when it is removed and the fixture goes away.
        m_worker->Stop();
        Platform::SetCrashReporter(nullptr);
        Platform::ResetCrashHandlerState();
    }

    // Queues a task that runs the work, returning it.
    CSmartPtr<CFnTask> Queue(std::function<void()> work)
    {
        // The returned pointer keeps the task alive after the worker has let go of it, so its
        // flags can still be read.
        CSmartPtr<CFnTask> t(new CFnTask(std::move(work)));
        m_worker->AddTask(t);
        return t;
    }
    static void WaitDone(const CFnTask& t)
    {
        // Polls for at least 10 seconds (2000 times 5 ms) before giving up, so a lost task fails
        // the test instead of hanging it.
        for (int i = 0; i < 2000 && !t.done; ++i) std::this_thread::sleep_for(5ms);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(t.done);
    }
    std::vector<Platform::SCrashInfo> Reports()
    {
        std::lock_guard<std::mutex> g(m_reportLock);
        return m_reports;
    }

    CSmartPtr<CWorkerThread> m_worker;
    std::mutex m_reportLock;
    std::vector<Platform::SCrashInfo> m_reports;
};

} // namespace

TEST_F(WorkerThreadTest, RunsTasksInOrderIncludingTasksAddedWhileOneRuns)
{
    SJournal journal;
    CGate gate;
    // The gate holds the first task until 2 and 3 are queued. Only then does it add 4 and 5, which
    // must therefore land behind them.
    Queue([&] {
        gate.Wait();
        journal.Add(1);
        // Queued from inside a running task: run after it, in the order added.
        Queue([&] { journal.Add(4); });
        Queue([&] { journal.Add(5); });
    });
    Queue([&] { journal.Add(2); });
    Queue([&] { journal.Add(3); });
    gate.Open();
    auto last = Queue([] {});
    WaitDone(*last);
    // The last task is queued after the gate opens and may get ahead of 4 and 5, so its completion
    // does not prove that they ran. Hence the second wait, for five entries.
    for (int i = 0; i < 200 && journal.Get().size() < 5; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(journal.Get(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(WorkerThreadTest, NoTaskIsLostUnderConcurrentAdds)
{
    std::atomic<int> ran{0};
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t)
        adders.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                m_worker->AddTask(new CFnTask([&] { ++ran; }));
                // Yielding every 50 adds mixes the threads' adds with each other and with the
                // worker taking tasks.
                if (i % 50 == 0) std::this_thread::yield();
            }
        });
    for (auto& a : adders) a.join();
    // Queued after all adders have joined, so it stands behind all 2000 tasks, and its completion
    // means that they have run.
    auto last = Queue([] {});
    WaitDone(*last);
    EXPECT_EQ(ran.load(), kThreads * kPerThread);
}

TEST_F(WorkerThreadTest, RemoveTaskTakesQueuedTasksOnlyAndTheyNeverRun)
{
    CGate started, release;
    std::atomic<bool> queuedRan{false};
    auto running = Queue([&] {
        started.Open();
        release.Wait();
    });
    // Without this wait the first task could still be in the queue, and removing it would succeed.
    started.Wait();
    auto queued = Queue([&] { queuedRan = true; });

    EXPECT_FALSE(m_worker->RemoveTask(running)); // running: untouched
    EXPECT_TRUE(m_worker->RemoveTask(queued));
    EXPECT_FALSE(m_worker->RemoveTask(queued)); // no longer queued
    EXPECT_EQ(queued->GetRefCount(), 1);       // the queue dropped its reference
    release.Open();
    auto last = Queue([] {});
    // A task left in the queue by mistake would have run before this one finished, so queuedRan
    // can be checked afterwards.
    WaitDone(*last);
    EXPECT_FALSE(queuedRan);
    EXPECT_FALSE(m_worker->RemoveTask(running)); // done
}

TEST_F(WorkerThreadTest, StopWaitsForTheRunningTaskAndReleasesTheQueueUnrun)
{
    CGate started;
    std::atomic<bool> finished{false}, queuedRan{false};
    std::atomic<int> deaths{0};
    Queue([&] {
        started.Open();
        std::this_thread::sleep_for(150ms);
        finished = true;
    });
    // Makes sure the task is running before Stop is called. Its 150 ms sleep then gives Stop
    // something to wait for.
    started.Wait();
    m_worker->AddTask(new CFnTask([&] { queuedRan = true; }, &deaths));
    m_worker->AddTask(new CFnTask([&] { queuedRan = true; }, &deaths));

    m_worker->Stop();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedRan);
    // Read without polling: the queue's references must be gone by the time Stop returns.
    EXPECT_EQ(deaths.load(), 2);
    EXPECT_FALSE(m_worker->IsRunning());

    // After stop nothing runs; a second Stop returns at once.
    m_worker->AddTask(new CFnTask([&] { queuedRan = true; }, &deaths));
    m_worker->Stop();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(queuedRan);
}

TEST_F(WorkerThreadTest, StopFromATaskOnTheLoopEndsTheLoopAfterThatTask)
{
    std::atomic<bool> returned{false}, queuedRan{false};
    std::atomic<int> deaths{0};
    CGate queued;
    Queue([&] {
        // Holds the task until the second one is queued, so that Stop has an unrun task to
        // release.
        queued.Wait();
        m_worker->Stop(); // must not wait for the task that calls it
        returned = true;
    });
    m_worker->AddTask(new CFnTask([&] { queuedRan = true; }, &deaths));
    queued.Open();
    // Stop returned inside the task, before the loop could end, so the end of the loop has to be
    // polled for.
    for (int i = 0; i < 2000 && m_worker->IsRunning(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(m_worker->IsRunning());
    EXPECT_TRUE(returned);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(deaths.load(), 1);
}

TEST_F(WorkerThreadTest, ThrowingTaskIsMarkedCrashedAndNextTaskStillRuns)
{
    auto thrower = Queue([] { throw std::runtime_error("boom"); });
    auto next = Queue([] {});
    WaitDone(*next);
    EXPECT_TRUE(thrower->HasCrashed());
    // A foreign exception counts as a crash but Run still returns true, so HasCrashed is what
    // tells the outcome. An engine exception is the reverse: Run returns false and the task is not
    // marked crashed.
    EXPECT_TRUE(thrower->runResult);
    EXPECT_TRUE(next->runResult);
    EXPECT_FALSE(next->HasCrashed());
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].activity, "TestTask");
    EXPECT_NE(reports[0].description.find("boom"), std::string::npos);
}

TEST_F(WorkerThreadTest, EngineExceptionEndsRunWithFailureWithoutCrash)
{
    auto task = Queue([] { throw CException(10085); });
    WaitDone(*task);
    EXPECT_FALSE(task->runResult);
    EXPECT_FALSE(task->HasCrashed());
    // Not a crash for the task, yet it is still reported once.
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(WorkerThreadTest, OutOfMemoryInATaskIsHandledLikeACrash)
{
    auto task = Queue([] { throw std::bad_alloc(); });
    WaitDone(*task);
    EXPECT_TRUE(task->HasCrashed());
}

TEST_F(WorkerThreadTest, TaskOutlivesItsCreatorsReference)
{
    std::atomic<int> deaths{0};
    CGate gate;
    std::atomic<bool> ran{false};
    // The test keeps no pointer, so from here on the worker holds the only reference.
    m_worker->AddTask(new CFnTask([&] { gate.Wait(); ran = true; }, &deaths));
    gate.Open();
    auto last = Queue([] {});
    WaitDone(*last);
    EXPECT_TRUE(ran);
    // The worker may drop its reference a little after the task has run, so the count is polled.
    for (int i = 0; i < 200 && deaths == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(deaths.load(), 1);
}

TEST(WorkerThread, StopOnAWorkerThatNeverStartedReturns)
{
    std::atomic<int> deaths{0};
    CSmartPtr<CWorkerThread> worker(new CWorkerThread);
    worker->AddTask(new CFnTask([] {}, &deaths));
    // Stop runs on a thread of its own, so the test can time its return. With no loop to end,
    // waiting for one would never finish.
    auto stopped = std::async(std::launch::async, [&] { worker->Stop(); });
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    // Stop releases queued tasks even when no loop ever ran to take them.
    EXPECT_EQ(deaths.load(), 1);
    EXPECT_FALSE(worker->IsRunning());
}

TEST(TaskThread, StartedTaskRunsAndIsReleasedByItsThread)
{
    std::atomic<int> deaths{0};
    std::atomic<bool> ran{false};
    {
        CError report;
        StartTaskThread(new CFnTask([&] { ran = true; }, &deaths), report);
        EXPECT_FALSE(report.HasErrors());
    }
    // The thread holds the only reference and drops it after the run, so a death also means that
    // the task is over.
    for (int i = 0; i < 400 && deaths == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(ran);
    EXPECT_EQ(deaths.load(), 1);
}

TEST(CrashHandler, ThirdErrorSoonAfterTheLastReportEndsTheProcess)
{
    Platform::ResetCrashHandlerState();
    // Runs in a child process. If all three calls return, the child exits with 0, which is not the
    // expected code, and the test fails.
    EXPECT_EXIT(
        {
            Platform::SetCrashReporter([](const Platform::SCrashInfo&) {});
            for (int i = 0; i < 3; ++i) Platform::HandleUnrecoverableError(Platform::SCrashInfo{"Test", "x"});
            std::exit(0);
        },
        ::testing::ExitedWithCode(Platform::kUnrecoverableExitCode), "Could not recover from previous error");
}

TEST(CrashHandler, HandlerDoesNothingAfterShutdownBegan)
{
    Platform::ResetCrashHandlerState();
    int calls = 0;
    Platform::SetCrashReporter([&](const Platform::SCrashInfo&) { ++calls; });
    Platform::BeginCrashHandlerShutdown();
    // Five errors are more than the three that end the process above, so getting past the loop
    // shows that the handler neither reports nor exits.
    for (int i = 0; i < 5; ++i) Platform::HandleUnrecoverableError(Platform::SCrashInfo{"Test", "x"});
    EXPECT_EQ(calls, 0);
    // The reporter refers to the local counter and must be removed before this body returns.
    Platform::SetCrashReporter(nullptr);
    Platform::ResetCrashHandlerState();
}

TEST(CrashHandler, HardwareFaultInATaskWritesACrashRecordAndEndsTheProcess)
{
    // The death test's child is a fresh run of this program that runs this body again: it takes the
    // parent's folder from the environment instead of making its own.
    Testing::CTempFolder folder;
    const bool child = std::getenv("QUILVANT_TEST_CRASH_FOLDER") != nullptr;
    // Set before the child starts, so that it inherits the variable and writes its record where
    // the parent will look.
    if (!child) ::setenv("QUILVANT_TEST_CRASH_FOLDER", folder.Path().c_str(), 1);
    // The child has to die by the signal itself: the handler writes the record and still lets the
    // fault end the process. A normal exit after the sleep would fail the test.
    EXPECT_EXIT(
        {
            Platform::SetCrashRecordFolder(std::getenv("QUILVANT_TEST_CRASH_FOLDER"));
            InstallTopLevelExceptionFilter();
            CSmartPtr<CWorkerThread> worker(new CWorkerThread);
            CError report;
            StartTaskThread(worker, report);
            worker->AddTask(new CFnTask([] { std::raise(SIGSEGV); }));
            std::this_thread::sleep_for(10s);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    if (!child) ::unsetenv("QUILVANT_TEST_CRASH_FOLDER"); // a later run in this process makes its own
    std::vector<std::string> records;
    // Only the parent gets this far. It reads what the child left in the shared folder.
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) records.push_back(e.path().filename());
    ASSERT_EQ(records.size(), 1u);
    std::ifstream in(folder / records[0]);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // 11 is the number of SIGSEGV on Linux.
    EXPECT_NE(text.find("signal: 11 (SEGV)"), std::string::npos);
    EXPECT_NE(text.find("backtrace:"), std::string::npos);
    EXPECT_NE(text.find("modules:"), std::string::npos);
}
