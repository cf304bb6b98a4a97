// Runs of projects on the application's worker thread. Every wait is on a gate, a promise or the
// handler's end report; nothing sleeps.
#include "ApplicationTestSupport.h"
#include "ProjectTestSupport.h"

#include "engine/foundation/Exception.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/project/ExecutionLock.h"
#include "engine/project/ProjectExecutionTask.h"
#include "platform/crash/CrashHandler.h"
#include "testing/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vantor;
using namespace ProjectTesting;

namespace {

CImageNumber Column(uint32_t column) { return CImageNumber(EImageNumberKind::Number, 0, column); }

using Testing::CGate;

// Holds the worker thread until its gate opens, then does what it was given.
class CBlockingTask : public CTask {
public:
    // The function given runs on the worker thread after the gate opens, so whatever it captures
    // must live until then.
    explicit CBlockingTask(std::function<void()> then = {}) : CTask("Blocking"), m_then(std::move(then)) {}
    CGate gate;
    // A promise can be fulfilled once, so each task object is good for a single run.
    std::promise<void> started;

protected:
    void DoRun() override
    {
        // Signalled before the wait, so the test knows the worker is occupied while the gate is
        // still shut.
        started.set_value();
        gate.Wait();
        // Calling an empty function would throw, and the default is empty.
        if (m_then) m_then();
    }

private:
    std::function<void()> m_then;
};

// Records what a run reports; the test waits for the end reports.
class CRecordingHandler : public IProgressHandler {
public:
    void SetText(const char* text) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stores a copy of the text, so the caller's pointer need not outlive the call.
        texts.emplace_back(text);
    }
    void SetProgress(double fraction) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        fractions.push_back(fraction);
    }
    // Copies what the tests need out of the task, so they never have to touch the task itself
    // after the run. The count rises under the same lock, which makes the copied values visible to
    // a thread that has waited for it.
    void OnEnd(CTask* task) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++ends;
            crashed = task->HasCrashed();
            taskName = task->GetName();
        }
        // The lock is released by now, so the woken thread can take it at once.
        m_ended.notify_all();
        // Thrown after counting and notifying, so a waiting test is released even when the handler
        // fails.
        if (throwAtEnd) throw std::runtime_error("end handler");
    }
    int Ends()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return ends;
    }
    // The count covers the handler's whole life, not one run. Testing it under the lock means an
    // end reported before the wait began is not missed.
    void WaitForEnds(int count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_ended.wait(guard, [&] { return ends >= count; });
    }

    // Read after WaitForEnds.
    std::vector<std::string> texts;
    std::vector<double> fractions;
    int ends = 0;
    bool crashed = false;
    std::string taskName;
    // Read without the lock, so it must be changed only while no run can reach its end report.
    bool throwAtEnd = false;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
};

class CRunProject;
using ExecuteFunction = std::function<void(CRunProject&, CProgressNotifier&, CError&, int32_t)>;

// What every clone of a test project does when it runs.
struct SScript : CRefCount {
    // Read by the running copy without a lock; replace it only while no run can be calling it.
    ExecuteFunction execute;
    // Atomic because the worker counts while the test thread reads.
    std::atomic<int> runs{0};
};

// A project whose run follows its script; turning rows and columns turns its images by 90 degrees
// as the panorama family does.
class CRunProject : public CTestProject {
public:
    CRunProject(uint32_t type, SScript* script) : CTestProject(type), m_script(script) {}
    // The clone shares the script rather than copying it, so runs of copies are counted in one
    // place and the test can steer a copy it has no other hold on.
    CSmartPtr<CProject> Clone() const override
    {
        auto copy = MakeCounted<CRunProject>(GetProjectType(), m_script.Get());
        copy->CopyFrom(*this);
        return copy;
    }
    void SwapRowsAndColumns() override { SetSourceImageRotation(GetSourceImageRotation() + 90); }
    void Execute(CProgressNotifier& notifier, CError& report, int32_t runKind) override
    {
        // Counted before the script is called, so a script can recognise the first run by a count
        // of 1.
        ++m_script->runs;
        if (m_script->execute) m_script->execute(*this, notifier, report, runKind);
    }

private:
    CSmartPtr<SScript> m_script;
};

class ProjectExecutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::ResetCrashHandlerState();
        // The reporter can be called on the worker thread, hence the lock. It captures the
        // fixture, so it has to be removed before the fixture is destroyed.
        Platform::SetCrashReporter([this](const Platform::SCrashInfo& info) {
            std::lock_guard<std::mutex> guard(m_crashLock);
            crashes.push_back(info.activity);
        });
        application = MakeCounted<CApplication>(settings.Environment());
        project = MakeProject(PT_PANORAMA_STITCHING_1_ROW);
    }
    void TearDown() override
    {
        // The order matters: the project is let go first, then the application waits for the
        // running task, and only then is the crash reporter removed, because that task may still
        // report through it.
        project.Reset();
        application.Reset(); // waits for the running task
        Platform::SetCrashReporter(nullptr);
        Platform::ResetCrashHandlerState();
        SetScratchDisks({});
        SetBitmapSizeLimits({});
    }

    // Makes a project of two 100 x 80 images. The test writes no pictures for these paths; the
    // script takes the place of the engine's work.
    CSmartPtr<CRunProject> MakeProject(uint32_t type)
    {
        auto made = MakeCounted<CRunProject>(type, script.Get());
        made->SetApplication(application.Get());
        std::vector<CImageListEntry> entries;
        for (uint32_t i = 0; i < 2; ++i) {
            entries.emplace_back("/photos/" + std::to_string(i) + ".jpg", Column(i), kNoImageSerial);
            entries.back().originalWidth = 100;
            entries.back().originalHeight = 80;
        }
        CError report;
        EXPECT_TRUE(made->SetImages(entries, report));
        return made;
    }
    // Occupies the worker, so that whatever is queued next stays queued until the caller opens the
    // returned task's gate. The gate has to be opened before the test ends, or the teardown waits
    // for this task forever.
    CSmartPtr<CBlockingTask> BlockWorker(std::function<void()> then = {})
    {
        auto blocker = MakeCounted<CBlockingTask>(std::move(then));
        application->QueueTask(blocker);
        blocker->started.get_future().wait(); // the worker runs it: the queue is empty
        return blocker;
    }
    // Starts a run and waits for its end report.
    void RunToEnd(CProject& target, CError& report, int32_t runKind = kRunPreview)
    {
        // Taken before the start, so an end that arrives before the wait is still counted. For the
        // same reason no other run may be using the handler.
        const int before = handler->Ends();
        ASSERT_TRUE(target.StartExecution(handler, runKind, report));
        handler->WaitForEnds(before + 1);
    }
    std::vector<std::string> Crashes()
    {
        std::lock_guard<std::mutex> guard(m_crashLock);
        return crashes;
    }

    CTestTileMemory memory;
    AppTest::CIsolatedSettings settings;
    CSmartPtr<CApplication> application;
    CSmartPtr<SScript> script = MakeCounted<SScript>();
    CSmartPtr<CRunProject> project;
    // Shared by all runs of a test, so its counts and texts add up over them.
    CSmartPtr<CRecordingHandler> handler = MakeCounted<CRecordingHandler>();
    std::mutex m_crashLock;
    std::vector<std::string> crashes;
};

} // namespace

TEST_F(ProjectExecutionTest, RunWorksOnACopyAndTheOwnerTakesTheResultOver)
{
    // Hands the address of the running copy to the test. That address may be used only while the
    // second gate is shut, since the script then keeps the copy inside its run.
    std::promise<CRunProject*> executing;
    CGate finish;
    const CSmartPtr<CMultiResolutionBitmap> made = MakeGradient(6, 4);
    script->execute = [&](CRunProject& copy, CProgressNotifier&, CError&, int32_t) {
        executing.set_value(&copy);
        finish.Wait();
        copy.GetResult().bitmap = made;
        // Changed on the copy alone, to show later that settings do not travel back with the
        // result.
        copy.SetAntiAliasing(false);
    };
    project->SetProjectPath("/projects/a.xqv");
    // Without a busy worker the run could start at once, and the queued state could not be
    // observed reliably.
    CSmartPtr<CBlockingTask> blocker = BlockWorker();

    CError report;
    ASSERT_TRUE(project->StartExecution(handler, kRunFull, report));
    EXPECT_TRUE(project->IsQueued());
    EXPECT_FALSE(project->IsExecuting());
    blocker->gate.Open();

    // Returns once the script has begun, which fixes the moment at which the project must have
    // gone from queued to executing.
    CRunProject* copy = executing.get_future().get();
    EXPECT_NE(copy, project.Get());
    EXPECT_EQ(copy->GetProjectPath().GetFullPath(), "/projects/a.xqv");
    EXPECT_FALSE(project->IsQueued());
    EXPECT_TRUE(project->IsExecuting());
    finish.Open();
    handler->WaitForEnds(1);

    EXPECT_FALSE(project->IsQueued());
    EXPECT_FALSE(project->IsExecuting());
    EXPECT_EQ(handler->taskName, "ProjectExecution");
    EXPECT_FALSE(handler->crashed);
    // The worker left the source as it was; the owner takes the result over.
    EXPECT_TRUE(project->HasFinishedRun());
    // The result waits apart from the project until the owner asks for it, so nothing changes
    // under the owner's hands.
    EXPECT_EQ(project->GetResult().bitmap, nullptr);
    EXPECT_TRUE(project->TakeOverFinishedRun());
    EXPECT_EQ(project->GetResult().bitmap, made);
    EXPECT_TRUE(project->GetAntiAliasing()) << "settings of the copy stay with the copy";
    EXPECT_FALSE(project->HasFinishedRun());
    // A finished run can be taken over once; the second call finds nothing.
    EXPECT_FALSE(project->TakeOverFinishedRun());
    EXPECT_FALSE(report.HasErrors());
}

TEST_F(ProjectExecutionTest, ProgressReachesTheHandlerAndAStopRequestEndsTheRun)
{
    std::promise<void> executing;
    CGate go;
    std::atomic<int> reportsBeforeStop{0};
    script->execute = [&](CRunProject&, CProgressNotifier& notifier, CError&, int32_t) {
        notifier.SetText("Searching");
        notifier.SetProgress(0.5);
        executing.set_value();
        go.Wait();
        // The gate opens after the stop request, so the first report here must return false and
        // the counter stays at 0. The limit of 100 lets the run end even if the stop went
        // unnoticed.
        for (int i = 1; i <= 100 && notifier.SetProgress(0.5 + i / 200.0); ++i) ++reportsBeforeStop;
    };
    CError report;
    ASSERT_TRUE(project->StartExecution(handler, kRunPreview, report));
    executing.get_future().wait();
    project->Terminate(kTerminatedByUser);
    EXPECT_TRUE(project->IsExecuting()) << "a running copy only learns the reason";
    EXPECT_FALSE(project->IsTerminated()) << "the reason is the copy's";
    go.Open();
    handler->WaitForEnds(1);

    EXPECT_EQ(reportsBeforeStop, 0);
    // The empty text comes before the script's own and so belongs to the start of the run.
    EXPECT_EQ(handler->texts, (std::vector<std::string>{"", "Searching"}));
    // The report of 0.505 made after the stop is not passed on; 0.5 is all the handler sees.
    EXPECT_EQ(handler->fractions, std::vector<double>{0.5});
    // A stopped run still leaves something to take over, and the takeover brings the project back
    // to idle.
    EXPECT_TRUE(project->TakeOverFinishedRun());
    EXPECT_FALSE(project->IsExecuting());
}

TEST_F(ProjectExecutionTest, AQueuedRunCancelledLeavesTheProjectIdleAndItRunsAgain)
{
    CSmartPtr<CBlockingTask> blocker = BlockWorker();
    CError report;
    ASSERT_TRUE(project->StartExecution(handler, kRunPreview, report));
    ASSERT_TRUE(project->IsQueued());
    // A run that is still queued is taken out at once, with no end report, unlike a running copy,
    // which has to notice the request itself.
    project->Terminate(kTerminatedByUser);
    EXPECT_FALSE(project->IsQueued());
    EXPECT_FALSE(project->IsExecuting());
    EXPECT_FALSE(project->HasFinishedRun());
    // The blocking task is executing and not queued, so a count of 0 shows that the cancelled run
    // is gone.
    EXPECT_EQ(application->GetWorkerThread()->QueuedCount(), 0u);

    // Reason 0 on an idle project clears its own reason; the new run goes.
    project->Terminate(kNotTerminated);
    const CSmartPtr<CMultiResolutionBitmap> made = MakeGradient(3, 3);
    script->execute = [&](CRunProject& copy, CProgressNotifier&, CError&, int32_t) { copy.GetResult().bitmap = made; };
    // Queued while the worker is still held, so if the cancelled task had survived it would run as
    // well and both counts below would be 2.
    ASSERT_TRUE(project->StartExecution(handler, kRunPreview, report));
    blocker->gate.Open();
    handler->WaitForEnds(1);
    EXPECT_EQ(handler->Ends(), 1) << "the cancelled task never ran";
    EXPECT_EQ(script->runs, 1);
    EXPECT_TRUE(project->TakeOverFinishedRun());
    EXPECT_EQ(project->GetResult().bitmap, made);
    EXPECT_FALSE(report.HasErrors());
}

TEST_F(ProjectExecutionTest, ASecondStartIsRefusedWhileARunIsQueuedOrExecuting)
{
    std::promise<void> executing;
    CGate finish;
    script->execute = [&](CRunProject&, CProgressNotifier&, CError&, int32_t) {
        // The promise may be set only once, so the second run of the same script has to pass
        // straight through.
        if (script->runs == 1) {
            executing.set_value();
            finish.Wait();
        }
    };
    CSmartPtr<CBlockingTask> blocker = BlockWorker();
    CError report;
    ASSERT_TRUE(project->StartExecution(handler, kRunPreview, report));
    // Each refused start gets its own report, which keeps the report of the accepted run free of
    // the refusal.
    CError queued;
    EXPECT_FALSE(project->StartExecution(handler, kRunPreview, queued));
    EXPECT_EQ(queued.GetErrorId(), kMessageProjectAlreadyRunning);
    blocker->gate.Open();
    executing.get_future().wait();
    CError running;
    EXPECT_FALSE(project->StartExecution(handler, kRunPreview, running));
    EXPECT_EQ(running.GetErrorId(), kMessageProjectAlreadyRunning);
    finish.Open();
    handler->WaitForEnds(1);

    // Once ended it starts again; the waiting result is taken over first.
    CError again;
    // Nothing has taken the first result over yet, so this start must do it by itself instead of
    // refusing.
    RunToEnd(*project, again);
    EXPECT_EQ(script->runs, 2);
    EXPECT_TRUE(project->HasFinishedRun());
    EXPECT_FALSE(report.HasErrors());
    EXPECT_FALSE(again.HasErrors());
}

TEST_F(ProjectExecutionTest, FailuresOfARunBecomeMessagesAndTheWorkerGoesOn)
{
    // Longer than the 511 characters that a message keeps of a library's text, so the last case
    // shows the cut.
    const std::string longText(600, 'x');
    struct SCase {
        const char* name;
        std::function<void()> fail;
        int32_t message;
        std::string text;
    } cases[] = {
        {"engine exception", [] { throw CException(10109); }, 10109, ""},
        {"memory exhausted", [] { throw std::bad_alloc(); }, 10041, ""},
        {"library exception", [] { throw std::runtime_error("disk on fire"); }, 10574, "An internal error occurred: disk on fire"},
        {"long library text", [&] { throw std::length_error(longText); }, 10574, "An internal error occurred: " + longText.substr(0, 511)},
    };
    int ends = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the current case by reference, which holds because the run is waited for before
        // the loop moves on.
        script->execute = [&](CRunProject& copy, CProgressNotifier&, CError&, int32_t) {
            // Set before the failure, so that the partial result can be looked for after the
            // takeover.
            copy.GetResult().bitmap = MakeGradient(2, 2);
            c.fail();
        };
        CError report;
        RunToEnd(*project, report);
        ++ends;
        ASSERT_EQ(report.GetErrorCount(), 1u);
        EXPECT_EQ(report.GetErrorId(), c.message);
        // An empty text in the table means that only the message number is compared.
        if (!c.text.empty()) {
            EXPECT_EQ(std::string(report.GetErrorText(0)), c.text);
        }
        EXPECT_FALSE(handler->crashed);
        EXPECT_FALSE(project->IsExecuting());
        // The failed copy's result is taken over as it stands.
        EXPECT_TRUE(project->TakeOverFinishedRun());
        EXPECT_NE(project->GetResult().bitmap, nullptr);
    }
    EXPECT_TRUE(Crashes().empty());

    // An exception of no known kind: the finishing steps run, the task is marked crashed and
    // reported, and the worker runs the next task.
    script->execute = [](CRunProject&, CProgressNotifier&, CError&, int32_t) { throw 42; };
    CError report;
    RunToEnd(*project, report);
    EXPECT_TRUE(handler->crashed);
    // The unknown exception shows up as the crash mark and a crash report, not as a message to the
    // user.
    EXPECT_FALSE(report.HasErrors());
    EXPECT_FALSE(project->IsExecuting());
    EXPECT_FALSE(project->IsQueued());
    EXPECT_TRUE(project->TakeOverFinishedRun());
    EXPECT_EQ(Crashes(), std::vector<std::string>{"ProjectExecution"});

    script->execute = {};
    CError next;
    RunToEnd(*project, next);
    // The handler is the same one that recorded the crash; the mark is overwritten by each end
    // report, so false here comes from the new run.
    EXPECT_FALSE(handler->crashed);
    EXPECT_FALSE(next.HasErrors());
}

TEST_F(ProjectExecutionTest, AnExceptionFromTheEndHandlerMakesTheTaskFail)
{
    handler->throwAtEnd = true;
    CError report;
    // Built and run directly on the test's thread, without queue or copy, so the return value of
    // the run can be seen.
    auto task = MakeCounted<CProjectExecutionTask>(project.Get(), report, handler.Get(), kRunPreview);
    EXPECT_FALSE(task->Run());
    // The handler counts before it throws, so the failed run has its end recorded too.
    EXPECT_EQ(handler->Ends(), 1);
    handler->throwAtEnd = false;
    // The same task object can run again, and with a quiet handler it succeeds.
    EXPECT_TRUE(task->Run());
    EXPECT_EQ(task->GetProject(), project.Get());
}

TEST_F(ProjectExecutionTest, AOneColumnPanoramaResultIsTurnedBackInEveryKindOfRun)
{
    // The copy runs as a row of images turned by 90 degrees and makes a 6 x 4 result, whose
    // columns 1 to 4 and rows 0 to 2 are the crop still to be had.
    script->execute = [](CRunProject& run, CProgressNotifier&, CError&, int32_t) {
        EXPECT_EQ(run.GetProjectType(), uint32_t(PT_PANORAMA_STITCHING_1_ROW));
        EXPECT_EQ(run.GetSourceImageRotation(), 90);
        run.GetResult().bitmap = MakeGradient(6, 4);
        // The rectangle reaches from (1, 0) to (5, 3), which gives the crop its width of 4 and
        // height of 3.
        run.GetResult().crop = {true, CQuadrilateral::FromRect(1, 0, 5, 3), 4, 3};
    };
    // The first argument holds the result and the second is the project whose image rotation must
    // be back at 0; both calls below pass the same project for the two.
    const auto check = [](CProject& holder, CProject& ran) {
        const CSmartPtr<CMultiResolutionBitmap> result = holder.GetResult().bitmap;
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetWidth(), 4);
        EXPECT_EQ(result->GetHeight(), 6);
        // A turn by 270 degrees undoes the 90 the run was prepared with. The picture is made
        // afresh, so the expected pixels do not come from the run under test.
        const CSmartPtr<CMultiResolutionBitmap> expected = MakeGradient(6, 4)->Rotate(270, 0, *MakeCounted<CError>(), nullptr);
        EXPECT_EQ(Pixel(*result, 1, 0), Pixel(*expected, 1, 0));
        EXPECT_EQ(Pixel(*result, 3, 5), Pixel(*expected, 3, 5));
        EXPECT_EQ(ran.GetSourceImageRotation(), 0) << "turned back with the result";
        // The crop turns with it: (u, v) goes to (v, 6 - u).
        const SCropPlacement& crop = holder.GetResult().crop;
        EXPECT_TRUE(crop.valid);
        // Traced by its corners: (1, 0) goes to (0, 5) and (5, 3) goes to (3, 1), which span the
        // rectangle from (0, 1) to (3, 5). Width and height change places with it.
        EXPECT_EQ(crop.quadrilateral, CQuadrilateral::FromRect(0, 1, 3, 5));
        EXPECT_EQ(crop.width, 3);
        EXPECT_EQ(crop.height, 4);
    };

    // On the worker: the user's project keeps its type.
    CSmartPtr<CRunProject> column = MakeProject(PT_PANORAMA_STITCHING_1_COL);
    CError report;
    RunToEnd(*column, report, kRunFull);
    ASSERT_TRUE(column->TakeOverFinishedRun());
    EXPECT_EQ(column->GetProjectType(), uint32_t(PT_PANORAMA_STITCHING_1_COL));
    check(*column, *column);
    // Turning the result back announces itself through the handler, after the texts of the run
    // itself.
    EXPECT_NE(std::string(handler->texts.back()).find("Turning"), std::string::npos);

    // The batch run: the project runs itself, prepared as a row, and is turned back all the same.
    CSmartPtr<CRunProject> batch = MakeProject(PT_PANORAMA_STITCHING_1_COL);
    CError batchReport;
    batch->RunExecution(batchReport, nullptr, kRunPreview);
    // With no copy in between, the preparation changes the project itself, so the row type stays,
    // whereas the column project above keeps its type.
    EXPECT_EQ(batch->GetProjectType(), uint32_t(PT_PANORAMA_STITCHING_1_ROW));
    check(*batch, *batch);
    // The result was written straight into the project, so there is nothing to take over.
    EXPECT_FALSE(batch->HasFinishedRun());
    EXPECT_FALSE(batchReport.HasErrors());

    // A run that leaves the earlier result in place does not turn it again.
    const CSmartPtr<CMultiResolutionBitmap> earlier = column->GetResult().bitmap;
    script->execute = {};
    RunToEnd(*column, report, kRunFull);
    ASSERT_TRUE(column->TakeOverFinishedRun());
    // Compares the object and not just its size; turning again would have put another bitmap in
    // its place.
    EXPECT_EQ(column->GetResult().bitmap, earlier);

    // A stopped run is not turned back.
    std::promise<void> executing;
    CGate go;
    script->execute = [&](CRunProject& run, CProgressNotifier& notifier, CError&, int32_t) {
        run.GetResult().bitmap = MakeGradient(6, 4);
        executing.set_value();
        go.Wait();
        // Reported after the stop request, which gives the run the chance to notice it.
        notifier.SetProgress(0.9);
    };
    const int ends = handler->Ends();
    ASSERT_TRUE(column->StartExecution(handler, kRunFull, report));
    executing.get_future().wait();
    column->Terminate(kTerminatedByUser);
    go.Open();
    handler->WaitForEnds(ends + 1);
    ASSERT_TRUE(column->TakeOverFinishedRun());
    // The width of 6 is that of the bitmap as the script made it; turned back it would be 4.
    EXPECT_EQ(column->GetResult().bitmap->GetWidth(), 6);
    EXPECT_FALSE(report.HasErrors());
}

TEST_F(ProjectExecutionTest, APreviewRunWithAutomaticSearchMovesOnlyTheMarkedFlagLocations)
{
    // Locations move back to the source only when three things hold together: a preview run, 0
    // flags to use and no error. Each of the other cases breaks one of them.
    struct SCase {
        const char* name;
        int32_t runKind;
        uint32_t flagsToUse;
        bool error;
        bool moved;
    } cases[] = {
        {"preview, automatic search", kRunPreview, 0, false, true},
        {"full run", kRunFull, 0, false, false},
        {"preview with an error", kRunPreview, 0, true, false},
        {"preview from flags", kRunPreview, 1, false, false},
        {"preview with the optimiser", kRunPreview, 3, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSmartPtr<CRunProject> source = MakeProject(PT_PANORAMA_STITCHING_1_ROW);
        source->SetNumberOfFlagsToUse(c.flagsToUse);
        CImage* first = source->GetImage(0);
        CImage* second = source->GetImage(1);
        CFlag* flag = source->GetFlags().GetOrAddFlag(CFlagID(Column(0), 0));
        CFlagLocation* a = flag->AddLocation(first->GetSerialNumber(), {10, 10});
        CFlagLocation* b = flag->AddLocation(second->GetSerialNumber(), {20, 20});
        CFlagLocation* c2 = source->GetFlags().GetOrAddFlag(CFlagID(Column(0), 1))->AddLocation(first->GetSerialNumber(), {30, 30});

        // Made anew for every case, because a promise can be fulfilled once.
        std::promise<void> executing;
        CGate go;
        script->execute = [&](CRunProject& copy, CProgressNotifier&, CError& report, int32_t) {
            FlagLocationList locations;
            for (int32_t i = 0; i < copy.GetImageCount(); ++i) {
                // The expected x of 11 depends on each call refilling the list. If the second
                // image's locations were appended, the first image's would be shifted twice and
                // end at 12.
                copy.GetImage(i)->GetFlagLocations(locations);
                for (const CFlagLocationRef& ref : locations)
                    ref.location->SetPosition({ref.location->GetX() + 1, ref.location->GetY() + 2}, 0);
            }
            if (c.error) report.AddError(10109);
            executing.set_value();
            go.Wait();
        };
        CError report;
        const int ends = handler->Ends();
        ASSERT_TRUE(source->StartExecution(handler, c.runKind, report));
        executing.get_future().wait();
        // An edit during the run: this location keeps the user's position.
        b->SetPosition({25, 25}, kFlagLocationShown);
        go.Open();
        handler->WaitForEnds(ends + 1);
        ASSERT_TRUE(source->TakeOverFinishedRun());

        EXPECT_EQ(a->GetPosition().x, c.moved ? 11 : 10);
        EXPECT_EQ(a->GetPosition().y, c.moved ? 12 : 10);
        EXPECT_EQ(c2->GetPosition().x, c.moved ? 31 : 30);
        EXPECT_EQ(b->GetPosition().x, 25);
        // Taking over a position also takes over the state of 0 that the script gave it; where
        // nothing moves, the mark is still there.
        EXPECT_EQ(a->GetState() & kFlagLocationExecuted, c.moved ? 0u : kFlagLocationExecuted);
        EXPECT_EQ(b->GetState(), kFlagLocationShown);
    }
}

// The owner thread edits its project while the run ends on the worker; the worker writes nothing
// of the project, so the ThreadSanitizer build finds no race, and the owner sees the hand-back
// whole when it takes it over.
TEST_F(ProjectExecutionTest, TheHandBackNeverWritesTheProjectWhileItsOwnerEditsIt)
{
    CGate go;
    script->execute = [&](CRunProject& copy, CProgressNotifier& notifier, CError&, int32_t) {
        go.Wait();
        FlagLocationList locations;
        copy.GetImage(0)->GetFlagLocations(locations);
        // Moves the copy's locations so that the takeover has flag positions to merge besides the
        // bitmap.
        for (const CFlagLocationRef& ref : locations) ref.location->SetPosition({1, 1}, 0);
        copy.GetResult().bitmap = MakeGradient(5, 5);
        notifier.SetProgress(1.0);
    };
    CImage* first = project->GetImage(0);
    for (uint32_t f = 0; f < 4; ++f)
        project->GetFlags().GetOrAddFlag(CFlagID(Column(0), f))->AddLocation(first->GetSerialNumber(), {f * 10.0, 5});

    for (int round = 0; round < 3; ++round) {
        CError report;
        ASSERT_TRUE(project->StartExecution(handler, kRunPreview, report));
        for (int edit = 0; edit < 200; ++edit) {
            // In the first round the script cannot finish during edits 0 to 19; from then on the
            // end of the run can fall between any two edits.
            if (edit == 20) go.Open();
            project->SetAntiAliasing(edit % 2 == 0);
            project->SetImageBlending(edit / 200.0);
            // Writes the very result object that the hand-back is meant for, so a worker storing
            // into it directly would collide here.
            project->GetResult().layers = CBitmapFileLayerSet();
            FlagLocationList locations;
            first->GetFlagLocations(locations);
            for (const CFlagLocationRef& ref : locations)
                ref.location->SetPosition({double(edit % 50), 5}, ref.location->GetState());
            // Adding and removing go round three numbers: edit 0 adds 100 and removes 101, edit 1
            // adds 101 and removes 102. The flag collection thus changes its structure during the
            // run, not just its values.
            CFlag* added = project->GetFlags().GetOrAddFlag(CFlagID(Column(1), uint32_t(100 + edit % 3)));
            if (added->GetLocations().empty()) added->AddLocation(project->GetImage(1)->GetSerialNumber(), {3, 3});
            project->GetFlags().RemoveFlag(CFlagID(Column(1), uint32_t(100 + (edit + 1) % 3)));
        }
        handler->WaitForEnds(round + 1);
        EXPECT_TRUE(project->TakeOverFinishedRun());
        ASSERT_NE(project->GetResult().bitmap, nullptr);
        EXPECT_EQ(project->GetResult().bitmap->GetWidth(), 5);
        EXPECT_FALSE(report.HasErrors());
        // Emptied so that the next round's bitmap can only come from the next run.
        project->GetResult().bitmap.Reset();
    }
}

TEST_F(ProjectExecutionTest, ARunDroppedWithTheWorkersQueueLeavesTheProjectIdle)
{
    CWorkerThread* worker = application->GetWorkerThread();
    // The stop is called from inside a task, on the worker's own thread, while the project's run
    // waits behind it in the queue.
    CSmartPtr<CBlockingTask> blocker = BlockWorker([worker] { worker->Stop(); });
    CError report;
    ASSERT_TRUE(project->StartExecution(handler, kRunPreview, report));
    ASSERT_TRUE(project->IsQueued());
    blocker->gate.Open();
    while (worker->IsRunning()) std::this_thread::yield(); // the loop drops its queue, then ends
    // The dropped task has to release the project; otherwise it would count as queued for good and
    // refuse each later start.
    EXPECT_FALSE(project->IsQueued());
    EXPECT_FALSE(project->IsExecuting());
    EXPECT_EQ(script->runs, 0);
    // A run that never began reports no end, so code that waits for one must not rely on it here.
    EXPECT_EQ(handler->Ends(), 0);
}

TEST_F(ProjectExecutionTest, ProjectTypeChangesOnlyFromColumnToRowAndFlagsToUseKeepKnownValues)
{
    CError report;
    CSmartPtr<CRunProject> wizard = MakeProject(PT_LENS_WIZARD_1_ROW_2_IMAGES);
    // Row to column is refused, and the project keeps the type it had.
    EXPECT_FALSE(wizard->SetProjectType(PT_LENS_WIZARD_1_COL_2_IMAGES, report));
    EXPECT_EQ(wizard->GetProjectType(), uint32_t(PT_LENS_WIZARD_1_ROW_2_IMAGES));
    // Types 1, 3 and 6 are prepared as the number after them, 2, 4 and 7; the others in the table
    // stay as they are.
    const struct {
        uint32_t type;
        uint32_t prepared;
    } prepared[] = {{1, 2}, {3, 4}, {6, 7}, {2, 2}, {5, 5}, {8, 8}, {9, 9}};
    for (const auto& p : prepared) {
        CSmartPtr<CRunProject> made = MakeProject(p.type);
        made->PrepareForExecution(kRunPreview);
        EXPECT_EQ(made->GetProjectType(), p.prepared) << p.type;
    }
    // A number that is not known falls back to 0 instead of being kept or refused, while 101 is
    // accepted.
    project->SetNumberOfFlagsToUse(4);
    EXPECT_EQ(project->GetNumberOfFlagsToUse(), 0u);
    project->SetNumberOfFlagsToUse(101);
    EXPECT_EQ(project->GetNumberOfFlagsToUse(), 101u);
}

namespace {

class CRecordingLog : public ILog {
public:
    bool IsEnabled() override { return enabled; }
    // Puts the level in front of the text, so one comparison covers both. There is no lock,
    // because the log test runs its project on its own thread.
    void Write(int32_t level, const char* text) override { lines.emplace_back(std::to_string(level) + " " + text); }
    bool enabled = true;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(ProjectExecutionTest, TheBatchLogGetsTheRunMessageAndReportLinesOfAtMost1023Characters)
{
    auto log = MakeCounted<CRecordingLog>();
    project->SetLog(log);
    project->SetProjectPath("/projects/b.xqv");
    script->execute = [](CRunProject& run, CProgressNotifier&, CError&, int32_t) {
        run.WriteReport("checksum %d", 7);
        // The text of 2000 characters is cut to 1023 and does not spill into a second line.
        run.WriteReport("%s", std::string(2000, 'y').c_str());
    };
    CError report;
    project->RunExecution(report, nullptr, kRunPreview);
    // One line for the run message at level 0, then the two report lines at level 1.
    ASSERT_EQ(log->lines.size(), 3u);
    EXPECT_EQ(log->lines[0], "0 Executing the project /projects/b.xqv");
    EXPECT_EQ(log->lines[1], "1 checksum 7");
    EXPECT_EQ(log->lines[2], "1 " + std::string(1023, 'y'));

    log->enabled = false;
    log->lines.clear();
    project->RunExecution(report, nullptr, kRunPreview);
    // Only the run message is left out when the log is disabled; both report lines still arrive.
    EXPECT_EQ(log->lines.size(), 2u) << "report lines do not ask whether the log is enabled";
}
