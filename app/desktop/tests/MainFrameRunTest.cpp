/*
 * Drives the main frame through project runs, from the command or timer that starts one to the
 * message, result window or quit question at its end. The tests open a scripted or an example
 * project, start a run and keep waiting on a condition, since the run goes on beside the test.
 * What the frame did is then read from the boxes recorded in ui, the counters in imageWindows and
 * the hints counted by the project document. Answers to boxes and dialogs are put in place before
 * the step that asks for them. The clock, now, is moved by hand, so a schedule of many days passes
 * at once.
 */
#include "FrameTesting.h"
#include "LocalTimeTesting.h"

#include "app/desktop/ZebStatusBar.h"
#include "app/dialogs/DlgNewLens.h"
#include "app/dialogs/DlgWizardResult.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/project/Application.h"
#include "platform/sysinfo/Sanitizers.h"
#include "testing/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <utility>

using namespace FrameTesting;
using Vantor::CSmartPtr;

namespace {

// Command ids as the frame's router takes them: Update tells whether a command is enabled, Execute
// carries it out.
constexpr int kPreviewRun = 32775, kFullRun = 32806, kStop = 32776, kSchedule = 32774;

// A run that goes on until it is released (or stopped); its copies share the release.
class CHeldProject : public CScriptedProject {
public:
    explicit CHeldProject(std::shared_ptr<std::atomic<bool>> release) : m_release(std::move(release)) {}
    // Each copy gets the same flag object, so setting it once releases whichever copy is
    // executing. The constructor passes on just the flag; CopyFrom has to bring over the rest of
    // the project's state.
    CSmartPtr<CProject> Clone() const override
    {
        auto copy = Vantor::MakeCounted<CHeldProject>(m_release);
        copy->CopyFrom(*this);
        return copy;
    }
    // Reports 0.5 every 2 ms while it waits. A false return from SetProgress ends the wait just as
    // the release does, and in both cases the scripted run then follows.
    void Execute(Vantor::CProgressNotifier& notifier, Vantor::CError& report, int32_t kind) override
    {
        while (!*m_release && notifier.SetProgress(0.5)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CScriptedProject::Execute(notifier, report, kind);
    }

private:
    // Atomic because the test sets it while Execute is reading it in its loop.
    std::shared_ptr<std::atomic<bool>> m_release;
};

// The recording user interface that lets something happen while a box is open.
class CWhileBoxOpen : public CRecordingUserInterface {
public:
    // The callback runs before the base class records the box, so during the callback records does
    // not yet hold the box that is open.
    int MessageBox(const SMessageBox& box) override
    {
        if (whileOpen) whileOpen(box);
        return CRecordingUserInterface::MessageBox(box);
    }
    // May be left empty; the box is then just recorded and answered.
    std::function<void(const SMessageBox&)> whileOpen;
};

class MainFrameRun : public CFrameFixture {
protected:
    void SetUp() override { MakeFrame(); }
    // Ends a run that a failed check left going. A frame that was not made or is already gone has
    // nothing to stop.
    void TearDown() override
    {
        if (frame && !frame->IsGone()) frame->StopExecution();
    }

    // Takes the end of Stop's availability as the end of the run. It therefore succeeds at once
    // when no run has started, so a test that needs proof of a run must check for its effects as
    // well.
    bool WaitForRunEnd()
    {
        return WaitFor([&] { return !frame->IsStopAvailable(); });
    }

    std::vector<QString> Texts() const { return ui.Texts(); }
};

} // namespace

TEST_F(MainFrameRun, AFinishedRunOpensTheResultWindowAndReportsByRunKind)
{
    // The message depends on both the project type and the command: a mosaic has its own text for
    // the full run but shares the preview text with the panorama.
    const struct {
        const char* name;
        uint32_t type;
        int command;
        int32_t message;
        int resultWindows;
    } cases[] = {
        {"full", Vantor::PT_PANORAMA_STITCHING_1_ROW, kFullRun, kMessageRunDone, 1},
        {"preview", Vantor::PT_PANORAMA_STITCHING_1_ROW, kPreviewRun, kMessagePreviewDone, 1},
        {"mosaic", Vantor::PT_MOSAIC_STITCHING, kFullRun, kMessageMosaicDone, 1},
        {"mosaic preview", Vantor::PT_MOSAIC_STITCHING, kPreviewRun, kMessagePreviewDone, 1},
        // Batch cropping over other than one image shows no result window.
        {"batch of none", Vantor::PT_BATCH_CROPPING, kFullRun, kMessageBatchCroppingDone, 0},
    };
    for (const auto& c : cases) {
        auto project = Vantor::MakeCounted<CScriptedProject>(c.type);
        OpenProject(project.Get());
        // The records and the window counter are emptied for each case, so that the exact counts
        // below belong to one run.
        ui.records.clear();
        imageWindows.resultWindows = 0;
        ASSERT_TRUE(frame->Router().Update(c.command).enabled) << c.name;
        frame->Router().Execute(c.command);
        // The run command goes off and Stop goes on within Execute itself, before any event is
        // processed.
        EXPECT_FALSE(frame->Router().Update(c.command).enabled) << c.name;
        EXPECT_TRUE(frame->Router().Update(kStop).enabled) << c.name;
        ASSERT_TRUE(WaitForRunEnd()) << c.name;
        EXPECT_TRUE(frame->Router().Update(c.command).enabled) << c.name;
        EXPECT_EQ(imageWindows.resultWindows, c.resultWindows) << c.name;
        EXPECT_TRUE(project->GetResult().bitmap) << c.name;
        ASSERT_EQ(Texts().size(), 1u) << c.name;
        EXPECT_EQ(Texts()[0], LoadResourceString(c.message)) << c.name;
        // Detaches this case's project before the next one is opened.
        frame->SetActiveProjectDocument(nullptr);
    }
}

TEST_F(MainFrameRun, AFinishedLensWizardRunOffersToKeepTheMeasuredLens)
{
    auto project = Vantor::MakeCounted<CScriptedProject>(Vantor::PT_LENS_WIZARD_1_ROW_2_IMAGES);
    Vantor::CSmartPtr<Vantor::CLens> measured(new Vantor::CLens);
    measured->SetType(Vantor::ELensType::FullFrameFisheye);
    project->SetLens(measured.Get());
    project->SetUseCorrectionLens(true);
    OpenProject(project.Get());
    // The process id keeps test processes running side by side from using the same lens file.
    const std::string name = "Wizard lens " + std::to_string(QCoreApplication::applicationPid());
    const std::filesystem::path file = Vantor::CApplication::GetInstance().GetStockLensFolder(project.Get()) + name + ".lens";
    const struct {
        const char* name;
        int confirmation;
        bool kept;
    } cases[] = {{"declined", QDialog::Rejected, false}, {"kept", QDialog::Accepted, true}};
    // The order matters: the declined case expects that no lens file exists, and the kept case
    // then creates it.
    for (const auto& c : cases) {
        ui.records.clear();
        // One answer per dialog, in the order they open. The first decides whether the lens is
        // kept; the second types the name and accepts. When the first declines, the naming dialog
        // does not open, which is why one record is expected instead of two.
        ui.dialogAnswers = {[&](QDialog&) { return c.confirmation; },
                            [&](QDialog& dialog) {
                                SetControlText(FindControl(&dialog, NewLensControl::kName), QString::fromStdString(name));
                                return int(QDialog::Accepted);
                            }};
        frame->Router().Execute(kFullRun);
        ASSERT_TRUE(WaitForRunEnd()) << c.name;
        ASSERT_FALSE(ui.records.empty()) << c.name;
        EXPECT_TRUE(ui.records[0].dialog) << c.name;
        EXPECT_EQ(ui.records[0].box.caption, DialogText(kTemplateWizardResult, 0)) << c.name;
        EXPECT_EQ(ui.records.size(), c.kept ? 2u : 1u) << c.name << ": no success message after a wizard run";
        EXPECT_EQ(std::filesystem::exists(file), c.kept) << c.name;
    }
    EXPECT_EQ(project->GetLens()->GetName(), name);
    // The file was written to the stock lens folder, not to a temporary one, so it has to be
    // removed by hand.
    std::filesystem::remove(file);
}

TEST_F(MainFrameRun, RunErrorsAreShownInsteadOfTheSuccessMessage)
{
    auto project = Vantor::MakeCounted<CScriptedProject>();
    // Planted before the start, this error is what the run reports. The run therefore ends with
    // its text as the one message and without a result window.
    project->runErrors.AddErrorText(20001, "the run failed");
    OpenProject(project.Get());
    frame->ExecuteProject(true);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "the run failed");
    EXPECT_FALSE(frame->GetRunErrors().HasErrors()); // shown and emptied
    EXPECT_EQ(imageWindows.resultWindows, 0);
}

// Each case breaks one condition for starting. Afterwards nothing may be queued or executing, and
// the number of boxes tells a silent refusal from one that is explained or asked about.
TEST_F(MainFrameRun, NothingStartsWithoutWhatARunNeeds)
{
    const struct {
        const char* name;
        // Changes the document or project after it is opened and before the run is requested;
        // empty when the missing child frame is the whole case.
        std::function<void(CFakeProjectDocument&, CScriptedProject&)> arrange;
        bool withChildFrame;
        std::vector<int> answers;
        int boxes;
    } cases[] = {
        {"no project window", {}, false, {}, 0},
        {"page invalid", [](CFakeProjectDocument& d, CScriptedProject&) { d.pagesValid = false; }, true, {}, 0},
        {"validation error",
         [](CFakeProjectDocument&, CScriptedProject& p) { p.validation.AddErrorText(20002, "no lens"); }, true, {}, 1},
        {"warning, No",
         [](CFakeProjectDocument&, CScriptedProject& p) { p.validation.AddWarningText(20003, "odd"); }, true,
         {kAnswerNo}, 1},
        {"unsaved result kept",
         [this](CFakeProjectDocument&, CScriptedProject&) {
             // An open result window that refuses to close blocks the run. The refusal comes from
             // the fake image windows, so no box is recorded in ui.
             imageWindows.closeAnswer = false;
             imageWindows.resultWindowOpen = true;
         },
         true, {}, 0},
    };
    for (const auto& c : cases) {
        auto project = Vantor::MakeCounted<CScriptedProject>();
        // Resets the fake in place, so a refusal set by one case does not reach the next.
        imageWindows = CFakeImageWindows();
        CFakeProjectDocument& document = OpenProject(project.Get(), c.withChildFrame);
        if (c.arrange) c.arrange(document, *project);
        ui.records.clear();
        ui.answers.assign(c.answers.begin(), c.answers.end());
        frame->ExecuteProject(true);
        EXPECT_FALSE(frame->IsStopAvailable()) << c.name;
        EXPECT_FALSE(project->IsQueued() || project->IsExecuting()) << c.name;
        EXPECT_EQ(int(ui.records.size()), c.boxes) << c.name;
        frame->SetActiveProjectDocument(nullptr);
    }
}

TEST_F(MainFrameRun, ASecondRunRequestWhileOneRunsDoesNothingAndStopEndsTheRun)
{
    auto project = Vantor::MakeCounted<CScriptedProject>();
    // Without this the scripted run could end by itself before the second request is made.
    project->untilStopped = true;
    CFakeProjectDocument& document = OpenProject(project.Get());
    frame->ExecuteProject(true);
    ASSERT_TRUE(WaitFor([&] { return project->IsExecuting(); }));
    frame->ExecuteProject(false);
    frame->Router().Execute(kFullRun);
    // The count stays at the one validation of the first start: both later requests are turned
    // down before the document is asked to validate again.
    EXPECT_EQ(document.validations, 1);

    frame->Router().Execute(kStop);
    // Checked straight after the command with no waiting, so Stop must have taken the project out
    // of the queue and ended its execution before it returns.
    EXPECT_FALSE(project->IsQueued() || project->IsExecuting());
    EXPECT_FALSE(frame->IsStopAvailable());
    EXPECT_TRUE(frame->IsRunAvailable());
    QCoreApplication::processEvents();
    // The stopped run's end brings no result and no message.
    EXPECT_TRUE(WaitFor([&] { return !frame->GetProgressManager()->CountQueuedEvents(); }));
    // A late message or result window would arrive as an event. These rounds, of at most 5 ms
    // each, give it the chance to show up before the checks that nothing came.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(imageWindows.resultWindows, 0);
}

TEST_F(MainFrameRun, StoppingWhileImagesLoadShowsNothingAndQueuesNothing)
{
    Vantor::CError report;
    CSmartPtr<Vantor::IProject> project = Vantor::CApplication::GetInstance().OpenProject(
        (Testing::SourceFolder() / "examples" / "path-row" / "path-row.xqv").string(), report);
    ASSERT_TRUE(project) << report.GetErrorText();
    OpenProject(project.Get());
    // Stops the run from inside the frame's own call to load the images, the moment when the frame
    // is busy but the project is not yet queued.
    struct CStopOnLoad : CFakeImageWindows {
        CMainFrame* frame = nullptr;
        void OpenPendingImageWindows(Vantor::IProgressHandler*) override
        {
            ++pendingOpens;
            EXPECT_TRUE(frame->IsBusy());
            frame->StopExecution();
        }
    } stopping;
    stopping.frame = frame.get();
    frame->SetImageWindows(&stopping);
    frame->ExecuteProject(true);
    EXPECT_EQ(stopping.pendingOpens, 1);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_FALSE(project->IsQueued() || project->IsExecuting());
    EXPECT_TRUE(Texts().empty());
    // The local fake is about to go out of scope, while the frame lives on into TearDown.
    frame->SetImageWindows(&imageWindows);
}

TEST_F(MainFrameRun, RunStateHintComesOncePerFlipOfEachRule)
{
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    // One update pass over the three commands, as the user interface would make.
    const auto update = [&] {
        for (int id : {kPreviewRun, kFullRun, kStop}) frame->Router().Update(id);
    };
    update(); // the first answers count as changes
    const int first = document.CountHints(kHintRunState);
    // How many hints the first pass brings is left open; the later checks count from this number.
    EXPECT_GE(first, 1);
    update();
    update();
    EXPECT_EQ(document.CountHints(kHintRunState), first);

    project->untilStopped = true;
    frame->ExecuteProject(true);
    update();
    update();
    EXPECT_EQ(document.CountHints(kHintRunState), first + 1); // run and stop flipped in one pass
    frame->StopExecution();
    update();
    // Stopping turns both rules back, and again the pass brings a single hint.
    EXPECT_EQ(document.CountHints(kHintRunState), first + 2);
}

TEST_F(MainFrameRun, AScheduledRunFortyDaysAheadStartsOnTime)
{
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    project->SetTimer(true);
    // Forty days are 3,456,000,000 ms, more than the int interval of a QTimer can hold
    // (2,147,483,647 ms, about 24.8 days). The wait has to be split into steps, with the timer
    // armed again after each.
    project->SetStartTime(now + 40LL * 24 * 3600);
    frame->ArmScheduledExecution();
    QTimer& timer = frame->ScheduleTimer();
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), CMainFrame::kScheduleStepMs);

    int steps = 0;
    // The limit of 100 steps ends the loop with a failed count if the run does not start.
    while (!frame->IsStopAvailable() && steps < 100) {
        // Moves the test clock by what the timer would have waited, then fires the timer by hand.
        // The empty braces fill the private argument that Qt gives this signal.
        now += timer.interval() / 1000;
        emit timer.timeout({});
        ++steps;
        if (now < project->GetStartTime()) {
            EXPECT_TRUE(timer.isActive());
        }
    }
    EXPECT_EQ(steps, 40);
    // The run starts exactly at the set time: 40 steps covering 3,456,000 seconds, or 86,400
    // seconds a step on average.
    EXPECT_EQ(now, project->GetStartTime());
    EXPECT_TRUE(WaitForRunEnd());
    ASSERT_EQ(Texts().size(), 1u);
    // A scheduled run ends with the preview's message, not the full run's.
    EXPECT_EQ(Texts()[0], LoadResourceString(kMessagePreviewDone));
    EXPECT_TRUE(project->GetTimer()); // the flag stays set
    (void)document;
}

TEST_F(MainFrameRun, ScheduleIsArmedOnlyForAValidProjectWithATimeAhead)
{
    auto project = Vantor::MakeCounted<CScriptedProject>();
    OpenProject(project.Get());
    const struct {
        const char* name;
        bool timer;
        // Seconds from now to the start time. Zero counts as passed, so the start has to lie
        // strictly ahead.
        int64_t offset;
        bool valid;
        bool armed;
    } cases[] = {
        {"ahead", true, 60, true, true},
        {"past", true, -60, true, false},
        {"now", true, 0, true, false},
        {"flag off", false, 60, true, false},
        {"invalid", true, 60, false, false},
    };
    for (const auto& c : cases) {
        project->SetTimer(c.timer);
        project->SetStartTime(now + c.offset);
        project->validation.Clear();
        if (!c.valid) project->validation.AddErrorText(20004, "invalid");
        // Each call decides afresh. The first case leaves the timer running, so the next one
        // passes only if the call also disarms it.
        frame->ArmScheduledExecution();
        EXPECT_EQ(frame->ScheduleTimer().isActive(), c.armed) << c.name;
        if (c.armed) {
            // Seconds become milliseconds: 60 gives an interval of 60000.
            EXPECT_EQ(frame->ScheduleTimer().interval(), c.offset * 1000) << c.name;
        }
    }
    EXPECT_TRUE(ui.records.empty()); // armed silently
}

TEST_F(MainFrameRun, TheScheduleDialogStartsAheadAndMovesAPassedMonthIntoTheNextYear)
{
    EXPECT_FALSE(frame->Router().Update(kSchedule).enabled); // no dialog yet
    CFakeScheduleDialog dialog;
    frame->SetScheduleDialog(&dialog);
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    ASSERT_TRUE(frame->Router().Update(kSchedule).enabled);

    // Now is 20 December; the stored time lies a year back.
    now = LocalTime(2030, 12, 20, 9, 30);
    project->SetStartTime(LocalTime(2029, 3, 1, 8, 0));
    // Month, day, hour and minute; the dialog gives no year, so the frame has to find it.
    dialog.chosen = {1, 5, 7, 15};
    frame->Router().Execute(kSchedule);
    // The stored time has passed, so the dialog opens with the present time instead.
    EXPECT_EQ(dialog.shown.month, 12);
    EXPECT_EQ(dialog.shown.day, 20);
    EXPECT_EQ(dialog.shown.hour, 9);
    EXPECT_EQ(dialog.shown.minute, 30);
    // 5 January 2030 lies before 20 December 2030, so the date is taken as 5 January 2031.
    EXPECT_EQ(project->GetStartTime(), LocalTime(2031, 1, 5, 7, 15));
    EXPECT_TRUE(project->GetTimer());
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(document.CountHints(kHintSchedule), 1);
    EXPECT_TRUE(frame->ScheduleTimer().isActive());

    // Cancel clears the flag and keeps the time; nothing is armed.
    document.modified = false;
    dialog.ok = false;
    frame->Router().Execute(kSchedule);
    EXPECT_FALSE(project->GetTimer());
    EXPECT_EQ(project->GetStartTime(), LocalTime(2031, 1, 5, 7, 15));
    // Cancelling changed the timer flag, and that alone makes the document modified.
    EXPECT_TRUE(document.modified);
    EXPECT_FALSE(frame->ScheduleTimer().isActive());
    EXPECT_EQ(dialog.shown.month, 1); // the stored time lay ahead
}

TEST_F(MainFrameRun, TheExampleRowRunsFromTheFrameWithProgressAndAResult)
{
#if defined(QUILVANT_TSAN) || defined(QUILVANT_ASAN)
    GTEST_SKIP() << "a whole panorama run takes too long under the sanitizers; the scripted runs cover the frame";
#endif
    Vantor::CError report;
    CSmartPtr<Vantor::IProject> project = Vantor::CApplication::GetInstance().OpenProject(
        (Testing::SourceFolder() / "examples" / "path-row" / "path-row.xqv").string(), report);
    ASSERT_TRUE(project) << report.GetErrorText();
    OpenProject(project.Get());
    frame->show();

    // Collected over all the polls, because the progress pane may be gone again by the time the
    // run has ended.
    bool paneShown = false;
    // Goes through the menu action rather than the router, as a user's click would.
    frame->Commands().Action(kFullRun)->trigger();
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int pane = 1; pane <= CZebStatusBar::kPaneCount; ++pane)
                paneShown = paneShown || frame->StatusBar()->GetPaneKind(pane) == CZebStatusBar::kProgressPane;
            return !frame->IsStopAvailable();
        },
        60000));
    EXPECT_TRUE(paneShown);
    ASSERT_EQ(Texts().size(), 1u) << Texts().front().toStdString();
    EXPECT_EQ(Texts()[0], LoadResourceString(kMessageRunDone));
    ASSERT_TRUE(project->GetResult().bitmap);
    EXPECT_GT(project->GetResult().bitmap->GetWidth(), 1500);
    EXPECT_EQ(imageWindows.resultWindows, 1);
}

TEST_F(MainFrameRun, QuittingDuringARunAsksAboutTheRunThenAboutTheProject)
{
    const struct {
        const char* name;
        int runAnswer;
        bool saveAnswer;
        bool closed;
    } cases[] = {
        {"keep running", kAnswerNo, true, false},
        {"stop, then cancel the save question", kAnswerYes, false, false},
        {"stop and quit", kAnswerYes, true, true},
    };
    const QString question = LoadResourceString(kMessageQuitDuringRun);
    for (const auto& c : cases) {
        // A closed frame is gone for good, so each case needs a new one.
        MakeFrame();
        auto project = Vantor::MakeCounted<CScriptedProject>();
        project->untilStopped = true;
        CFakeProjectDocument& document = OpenProject(project.Get());
        document.saveAnswer = c.saveAnswer;
        frame->ExecuteProject(true);
        ASSERT_TRUE(WaitFor([&] { return project->IsExecuting(); })) << c.name;
        ui.records.clear();
        ui.answers = {c.runAnswer};

        EXPECT_EQ(frame->close(), c.closed) << c.name;
        ASSERT_FALSE(ui.records.empty()) << c.name;
        // The question about the run comes first, before anything is asked about saving.
        EXPECT_EQ(ui.records[0].box.text, question) << c.name;
        EXPECT_EQ(ui.records[0].box.buttons, EBoxButtons::YesNo) << c.name;
        EXPECT_EQ(frame->IsGone(), c.closed) << c.name;
        if (c.closed) {
            EXPECT_TRUE(WaitFor([&] { return !project->IsExecuting(); })) << c.name << ": the run was stopped";
        } else {
            // This holds even after Yes to stopping: when the save question is then cancelled, the
            // window stays and the run goes on. The run is stopped only once closing goes through.
            EXPECT_TRUE(project->IsExecuting()) << c.name;
            // The project runs until it is stopped, so the case has to end it before the next
            // frame is made.
            frame->StopExecution();
        }
    }
}

TEST_F(MainFrameRun, ARunThatEndsWhileTheQuitQuestionIsOpenReportsOnlyOnceTheWindowStays)
{
    CWhileBoxOpen boxes;
    // Boxes now go to this recorder, so the checks below read boxes and not ui. Declared after
    // boxes, the scope ends before the object it refers to.
    CUserInterfaceScope scope(boxes);
    const auto release = std::make_shared<std::atomic<bool>>(false);
    auto project = Vantor::MakeCounted<CHeldProject>(release);
    OpenProject(project.Get());
    frame->ExecuteProject(true);
    ASSERT_TRUE(WaitFor([&] { return project->IsExecuting(); }));

    // The run ends, and its end reaches the frame, while the question is open.
    bool ended = false;
    boxes.whileOpen = [&](const SMessageBox&) {
        // The callback runs for each box, including the message at the end of the run; just the
        // first one, the quit question, does the work.
        if (std::exchange(ended, true)) return;
        *release = true;
        EXPECT_TRUE(WaitFor([&] { return !project->IsExecuting(); }));
        // Processes events for 200 ms so that the end of the run reaches the frame while the
        // question is still open.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200) QCoreApplication::processEvents();
        // The question itself is recorded after this callback returns, so an entry here would be a
        // second box opened on top of it.
        EXPECT_TRUE(boxes.records.empty()) << "nothing stacks on the question";
    };
    boxes.answers = {kAnswerNo};
    EXPECT_FALSE(frame->close());

    // No events are processed after close() returns, so the report held back during the question
    // has been made by then, after the answer No.
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], LoadResourceString(kMessageQuitDuringRun));
    EXPECT_EQ(boxes.Texts()[1], LoadResourceString(kMessageRunDone));
    EXPECT_EQ(imageWindows.resultWindows, 1);
    EXPECT_FALSE(frame->IsStopAvailable());
}
