// The progress manager and its handlers over a recording helper and a test clock (10 ms a poll).
#include "ProgressTestScene.h"

#include "app/desktop/ProgressHandler.h"
#include "app/desktop/ProgressManager.h"

#include "engine/foundation/Error.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectExecutionTask.h"
#include "engine/project/ProjectType.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <future>

using Vantor::CSmartPtr;
using Vantor::IProgressHandler;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A project that does nothing, there to be wrapped in a run task and handed to OnEnd. Its Clone
// gives nullptr, so it does not suit a test that copies its project.
class CIdleProject : public Vantor::CProject {
public:
    CIdleProject() : CProject(Vantor::PT_PANORAMA_STITCHING_1_ROW) {}
    void Execute(Vantor::CProgressNotifier&, Vantor::CError&, int32_t) override {}
    CSmartPtr<CProject> Clone() const override { return nullptr; }
    int32_t GetPanoramaSubtype() const override { return Vantor::kSubtypeOneRow; }
};

// A project run's task; the project asked it to stop when cancelled.
CSmartPtr<Vantor::CTask> MakeRunTask(bool cancelled)
{
    // Static, so that the reference given to the task stays valid after this function returns.
    static Vantor::CError report;
    auto project = Vantor::MakeCounted<CIdleProject>();
    // Terminated before the task is made, so the handler sees a cancelled run from the start.
    if (cancelled) project->Terminate(1);
    return Vantor::MakeCounted<Vantor::CProjectExecutionTask>(project.Get(), report, nullptr, 0);
}

struct SManagerCase {
    const char* name;
    std::function<void(CProgressScene&)> script;
    // Equal entries in a row are folded into one with a count, as in "progress 6 1 x35".
    std::vector<std::string> expected; // the collapsed log
};

// Lets the test framework print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const SManagerCase& c) { return os << c.name; }

class ProgressManagerCases : public ::testing::TestWithParam<SManagerCase> {};

TEST_P(ProgressManagerCases, DeliverTheLoggedPaneOperations)
{
    CProgressScene scene;
    GetParam().script(scene);
    EXPECT_THAT(scene.Collapsed(), ElementsAreArray(GetParam().expected));
}

const SManagerCase kManagerCases[] = {
    {"a report of 0 after a text shows an empty bar, not none",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Loading");
         // The text has already set the bar to 0, which stands for no bar. A reported 0 is
         // therefore delivered as 1e-10, a value that is not zero but draws as empty.
         h->SetProgress(0);
         s.Drain();
     },
     {"progress 6 0", "text 6 Loading", "progress 6 1e-10"}},
    {"fractions queued before a poll coalesce into one event",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetProgress(0.2);
         // Takes the place of the 0.2 still waiting, so that value does not appear in the log.
         h->SetProgress(0.9);
         EXPECT_EQ(s.manager->CountQueuedEvents(), 1);
         s.Drain();
     },
     // First step from nothing at clock 1000: 0.9 / 2.8; then the rest at once.
     {"progress 6 0.321429", "progress 6 0.9"}},
    {"a new text waits until the bar has been full for 350 ms",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Aligning");
         h->SetProgress(0.5);
         // The old bar is first filled to 1 and held there for 35 polls of 10 ms, which makes the
         // 350 ms; then the bar is cleared and the new text set. The first step to 0.5 is 0.5 /
         // 2.8 = 0.178571.
         h->SetText("Blending");
         s.Drain();
     },
     {"progress 6 0", "text 6 Aligning", "progress 6 0.178571", "progress 6 0.5", "progress 6 1 x35", "progress 6 0",
      "text 6 Blending"}},
    {"a step of at most 0.005 lands in one poll",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetProgress(0.004);
         s.Drain();
         // From 0.004 to 0.009 is a step of 0.005, right at the limit. One poll delivers it, and
         // the second finds nothing left to do.
         h->SetProgress(0.009);
         EXPECT_TRUE(s.manager->Poll());
         EXPECT_FALSE(s.manager->Poll());
     },
     {"progress 6 0.004", "progress 6 0.009"}},
    {"a seventh handler shows nothing until a channel is free and drained",
     [](CProgressScene& s) {
         std::vector<CSmartPtr<IProgressHandler>> handlers;
         // Six panes serve seven handlers, given out from pane 6 down to pane 1. The seventh gets
         // none, and its first text is lost rather than kept for later.
         for (int i = 0; i < 7; ++i) handlers.push_back(s.manager->CreateProgressHandler());
         for (int i = 0; i < 7; ++i) handlers[i]->SetText(("task " + std::to_string(i + 1)).c_str());
         s.Drain();
         handlers[0] = nullptr; // its pane's release is still queued
         handlers[6]->SetText("dropped while the channel drains");
         s.Drain();
         // The drain has delivered the release of pane 6, so this text finds a free pane.
         handlers[6]->SetText("task 7");
         s.Drain();
     },
     {"progress 6 0", "text 6 task 1", "progress 5 0", "text 5 task 2", "progress 4 0", "text 4 task 3", "progress 3 0",
      "text 3 task 4", "progress 2 0", "text 2 task 5", "progress 1 0", "text 1 task 6", "release 6", "progress 6 0",
      "text 6 task 7"}},
    {"a finished run shows what it queued, gives up its pane, then ends",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Stitching");
         // Delivered in two steps, 1 / 2.8 = 0.357143 and then the rest.
         h->SetProgress(1.0);
         h->OnEnd(MakeRunTask(false).Get());
         s.Drain();
     },
     // The pane's release comes before the end and does not wait for the full bar.
     {"progress 6 0", "text 6 Stitching", "progress 6 0.357143", "progress 6 1", "release 6",
      "end ProjectExecution"}},
    {"a cancelled run ends at once without its queue",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Stitching");
         h->SetProgress(0.5);
         // The text and the fraction still waiting are discarded. What remains is the pane's
         // release and the end of the task, which two polls deliver.
         h->OnEnd(MakeRunTask(true).Get());
         EXPECT_TRUE(s.manager->Poll());
         EXPECT_TRUE(s.manager->Poll());
         EXPECT_EQ(s.manager->CountQueuedEvents(), 0);
     },
     {"release 6", "end ProjectExecution"}},
    {"a poll from inside a helper call returns false",
     [](CProgressScene& s) {
         // The hook runs inside the poll that is delivering the text. The inner poll must refuse,
         // or it would deliver later events in the middle of this one.
         s.onText = [&s] { EXPECT_FALSE(s.manager->Poll()); };
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Loading");
         h->SetProgress(0.001);
         s.Drain();
     },
     {"progress 6 0", "text 6 Loading", "progress 6 0.001"}},
    {"work on the user-interface thread polls as it reports",
     [](CProgressScene& s) {
         s.reportsOnUiThread = true;
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Loading");
         h->SetProgress(0.003); // within 10 ms of the last direct poll: queued
         // Moves the clock far enough for the next report to poll directly. By then 0.004 has
         // replaced the queued 0.003, which is why 0.003 is missing from the log.
         s.now += 10;
         h->SetProgress(0.004);
     },
     {"progress 6 0", "text 6 Loading", "pump", "progress 6 0.004", "pump"}},
    {"nothing is delivered after shutdown",
     [](CProgressScene& s) {
         auto h = s.manager->CreateProgressHandler();
         h->SetText("Loading");
         // The text queued before this is dropped too, so the expected log is empty.
         s.manager->Shutdown();
         const int calls = s.helperCalls;
         h->SetProgress(0.5);
         h->OnEnd(MakeRunTask(false).Get());
         s.Drain();
         // Destroying a handler after shutdown must not reach the helper either, so it happens
         // before the count is compared.
         h = nullptr;
         EXPECT_EQ(s.helperCalls, calls);
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, ProgressManagerCases, ::testing::ValuesIn(kManagerCases),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores, so other
                             // characters become underscores: "0.005" turns into "0_005". The cast
                             // is needed because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(ProgressManager, TimerRunsWhileEventsWaitAndStopsWhenDrained)
{
    CProgressScene scene;
    auto h = scene.manager->CreateProgressHandler();
    h->SetText("Loading");
    // Queuing an event starts the timer without any poll; the poll that finds the queue empty lets
    // it stop.
    EXPECT_TRUE(scene.timerRunning);
    scene.Drain();
    EXPECT_FALSE(scene.timerRunning);
}

TEST(ProgressManager, PaneOfADestroyedHandlerIsReleasedAfterItsQueue)
{
    CProgressScene scene;
    auto h = scene.manager->CreateProgressHandler();
    h->SetText("Saving");
    // The text is still queued at this point. The release is queued behind it, so the text is
    // shown before the pane is given up.
    h = nullptr;
    scene.Drain();
    EXPECT_THAT(scene.Collapsed(), ElementsAre("progress 6 0", "text 6 Saving", "release 6"));
    EXPECT_FALSE(scene.reserved[6]);
}

// The end of a task is handed over with no lock held: a worker that reports progress meanwhile
// is not kept waiting by the frame (which may be showing a message box).
TEST(ProgressManager, WorkerPostsWhileTheFrameHandlesATaskEnd)
{
    CProgressScene scene;
    auto first = scene.manager->CreateProgressHandler();
    auto second = scene.manager->CreateProgressHandler();
    second->SetText("Running");
    // Starts with a value other than ready, so the test also fails if the end of the task is not
    // delivered at all.
    std::future_status status = std::future_status::deferred;
    scene.onFinished = [&](Vantor::CTask*) {
        std::promise<void> posted;
        std::thread worker([&] {
            second->SetProgress(0.5);
            posted.set_value();
        });
        // The worker reports while the poll is still inside onFinished. If the manager held its
        // lock here, SetProgress would block and this wait would run out after 10 seconds.
        status = posted.get_future().wait_for(std::chrono::seconds(10));
        // A blocked worker is detached, since joining it would hang the test instead of failing
        // it.
        if (status == std::future_status::ready) worker.join();
        else worker.detach();
    };
    first->OnEnd(CSmartPtr<Vantor::CTask>(Vantor::MakeCounted<CNamedTask>("Loading")).Get());
    scene.Drain();
    EXPECT_EQ(status, std::future_status::ready);
}

// Several workers report and end while the user-interface thread polls (run under ThreadSanitizer).
TEST(ProgressManager, WorkersPostWhileTheUserInterfacePolls)
{
    CProgressScene scene;
    constexpr int kWorkers = 4;
    std::atomic<int> ended{0};
    scene.onFinished = [&](Vantor::CTask*) { ++ended; };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&scene] {
            auto h = scene.manager->CreateProgressHandler();
            auto task = Vantor::MakeCounted<CNamedTask>("Work");
            // Each worker makes 3 x (1 + 101) = 306 reports, so the four together put 1224 into
            // the queue while it is being polled.
            for (int step = 0; step < 3; ++step) {
                h->SetText("step");
                for (int i = 0; i <= 100; ++i) {
                    h->SetProgress(i / 100.0);
                    ++scene.now;
                }
            }
            h->OnEnd(task.Get());
        });
    }
    // Real time, not the scene's clock: a lost end makes the test fail after 20 seconds instead of
    // looping forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ended < kWorkers && std::chrono::steady_clock::now() < deadline) {
        scene.manager->Poll();
        scene.now += 10;
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(ended, kWorkers);
    // The handlers were destroyed as their workers finished, so their releases may still be queued
    // after the last end. They have to be delivered before the panes are checked.
    scene.Drain();
    for (int pane = 1; pane <= 6; ++pane) EXPECT_FALSE(scene.reserved[pane]) << pane;
}

} // namespace
