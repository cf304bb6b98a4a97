// The camera position dialog offscreen with a search of the test's own on the worker thread, held
// until the test lets it go: the bar's positions, the results and messages of a completed search,
// and every way the dialog ends without one (Cancel while the search runs or before the worker
// took it, a search that finds nothing or throws, a project that cannot be searched) with the
// messages the caller shows.
#include "app/dialogs/DlgFindCameraPosition.h"
#include "app/widgets/ControlId.h"

#include "DialogTesting.h"

#include "engine/foundation/Exception.h"
#include "engine/foundation/Task.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "platform/crash/CrashHandler.h"
#include "testing/Gate.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

using namespace DialogTesting;
using namespace FindCameraPositionControl;

using Testing::CGate;

// Keeps the worker busy until its gate opens.
class CBusyTask : public Vantor::CTask {
public:
    explicit CBusyTask(std::shared_ptr<CGate> gate) : CTask("Busy"), m_gate(std::move(gate)) {}

protected:
    void DoRun() override { m_gate->Wait(); }

private:
    std::shared_ptr<CGate> m_gate;
};

// Marks that the worker came to it.
class CMarkTask : public Vantor::CTask {
public:
    CMarkTask() : CTask("Mark") {}
    std::atomic<bool> ran{false};

protected:
    void DoRun() override { ran = true; }
};

// A panorama that cannot be copied.
class CUncopyablePanorama : public Vantor::CProjectPanoramaStitching {
public:
    CUncopyablePanorama() : CProjectPanoramaStitching(Vantor::PT_PANORAMA_STITCHING_1_ROW) {}
    Vantor::CSmartPtr<Vantor::CProject> Clone() const override { return nullptr; }
};

enum class EEnd { Found, NotFound, EngineException, OtherException };

// What the held search reports: a doubt when it found the position, an error when not.
constexpr int32_t kDoubt = 10940;
constexpr int32_t kNotFound = 10990;

// What the search saw; shared with the worker, which may still hold it after the test.
struct SSearch {
    CGate gate;
    std::atomic<bool> entered{false};
    std::atomic<bool> stopSeen{false};
    std::atomic<Vantor::CProject*> searched{nullptr};
    EEnd end = EEnd::Found;
};

CameraPositionSearch HeldSearch(std::shared_ptr<SSearch> search)
{
    return [search](Vantor::CProject& project, Vantor::CError& report, Vantor::IProgressNotifier*, double& roll,
                    double& tilt) {
        search->searched = &project;
        search->entered = true;
        search->gate.Wait();
        project.SetProjectTilt(40); // the copy's own
        search->stopSeen = project.IsTerminated();
        switch (search->end) {
        case EEnd::EngineException: throw Vantor::CException(10109);
        case EEnd::OtherException: throw std::runtime_error("search");
        case EEnd::NotFound: report.AddError(kNotFound); return false;
        case EEnd::Found: break;
        }
        report.AddWarning(kDoubt);
        roll = -2.5;
        tilt = 11.75;
        return !project.IsTerminated();
    };
}

class DlgFindCameraPositionTest : public ::testing::Test {
protected:
    DlgFindCameraPositionTest()
    {
        project = MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {"/photos/a.jpg", "/photos/b.jpg"});
        project->SetProjectTilt(3);
        // A throwing task goes through the crash guard: recorded, never written.
        Platform::ResetCrashHandlerState();
        Platform::SetCrashReporter([this](const Platform::SCrashInfo& info) { crashes.push_back(info.activity); });
    }
    ~DlgFindCameraPositionTest() override
    {
        Platform::SetCrashReporter(nullptr);
        Platform::ResetCrashHandlerState();
    }

    static bool Ended(QDialog& dialog) { return WaitFor([&] { return !dialog.isVisible(); }); }

    Vantor::CSmartPtr<Vantor::CProject> project;
    std::shared_ptr<SSearch> search = std::make_shared<SSearch>();
    std::vector<std::string> crashes;
};

TEST_F(DlgFindCameraPositionTest, TheBarMovesOnlyWhenItsPositionChanges)
{
    CDlgFindCameraPosition dialog(*project, nullptr, HeldSearch(search));
    dialog.open();
    auto* bar = FindControlAs<QProgressBar>(&dialog, kProgress);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 1000);
    QSignalSpy moves(bar, &QProgressBar::valueChanged);
    struct Case {
        double fraction;
        int moves, value;
    };
    for (const Case c : {Case{0.0001, 0, -1}, Case{0.0004, 0, -1}, Case{0.0006, 1, 1}, Case{0.0009, 1, 1},
                         Case{0.5, 2, 500}, Case{1, 3, 1000}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_TRUE(dialog.SetProgress(c.fraction));
        ProcessEvents();
        EXPECT_EQ(moves.count(), c.moves);
        EXPECT_EQ(bar->value(), c.value);
    }
    search->gate.Open();
    ASSERT_TRUE(Ended(dialog));
}

TEST_F(DlgFindCameraPositionTest, ACompletedSearchGivesItsAnglesAndLeavesTheProjectAlone)
{
    CDlgFindCameraPosition dialog(*project, nullptr, HeldSearch(search));
    dialog.open();
    ASSERT_TRUE(WaitFor([&] { return search->entered.load(); }));
    EXPECT_TRUE(dialog.isVisible());
    search->gate.Open();
    ASSERT_TRUE(Ended(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetRoll(), -2.5);
    EXPECT_EQ(dialog.GetTilt(), 11.75);
    EXPECT_EQ(dialog.GetReport().GetWarningIdAt(0), kDoubt);
    EXPECT_NE(search->searched.load(), project.Get()); // a copy was searched
    EXPECT_EQ(project->GetProjectTilt(), 3);
    EXPECT_FALSE(project->IsTerminated());
}

TEST_F(DlgFindCameraPositionTest, CancelStopsTheSearchAndEndsOnceItHasEnded)
{
    CDlgFindCameraPosition dialog(*project, nullptr, HeldSearch(search));
    dialog.open();
    ASSERT_TRUE(WaitFor([&] { return search->entered.load(); }));
    FindControlAs<QAbstractButton>(&dialog, kCancel)->click();
    ProcessEvents();
    EXPECT_TRUE(dialog.isVisible()); // the search still runs
    EXPECT_FALSE(dialog.SetProgress(0.5));
    search->gate.Open();
    ASSERT_TRUE(Ended(dialog));
    EXPECT_TRUE(search->stopSeen);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetRoll(), 0);
    EXPECT_EQ(dialog.GetTilt(), 0);
    EXPECT_FALSE(dialog.GetReport().HasErrors() || dialog.GetReport().HasWarnings()); // stopped: nothing to tell
    EXPECT_FALSE(project->IsTerminated()); // only the copy was asked to stop
}

TEST_F(DlgFindCameraPositionTest, CancelBeforeTheWorkerTookTheSearchEndsAtOnce)
{
    enum class EWay { Button, Escape, CloseBox };
    for (const EWay way : {EWay::Button, EWay::Escape, EWay::CloseBox}) {
        SCOPED_TRACE(int(way));
        auto busy = std::make_shared<CGate>();
        auto held = std::make_shared<SSearch>();
        Vantor::CApplication::GetInstance().QueueTask(Vantor::MakeCounted<CBusyTask>(busy).Get());
        {
            CDlgFindCameraPosition dialog(*project, nullptr, HeldSearch(held));
            dialog.open();
            ProcessEvents();
            if (way == EWay::Button) FindControlAs<QAbstractButton>(&dialog, kCancel)->click();
            else if (way == EWay::Escape) QTest::keyClick(&dialog, Qt::Key_Escape);
            else dialog.close();
            ProcessEvents();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        // The search was taken off the queue: once a task queued after it has run, it never ran.
        auto done = Vantor::MakeCounted<CMarkTask>();
        Vantor::CApplication::GetInstance().QueueTask(done.Get());
        busy->Open();
        ASSERT_TRUE(WaitFor([&] { return done->ran.load(); }));
        EXPECT_FALSE(held->entered);
    }
}

TEST_F(DlgFindCameraPositionTest, ASearchThatFailsOrThrowsEndsAsCancelledWithItsReason)
{
    struct Case {
        EEnd end;
        size_t crashes;
        int32_t error;
    };
    // The exception's own message, or 10574 with a library's text.
    for (const Case c : {Case{EEnd::NotFound, 0, kNotFound}, Case{EEnd::EngineException, 1, 10109},
                         Case{EEnd::OtherException, 1, 10574}}) {
        SCOPED_TRACE(int(c.end));
        Platform::ResetCrashHandlerState();
        crashes.clear();
        auto held = std::make_shared<SSearch>();
        held->end = c.end;
        CDlgFindCameraPosition dialog(*project, nullptr, HeldSearch(held));
        dialog.open();
        held->gate.Open();
        ASSERT_TRUE(Ended(dialog));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.GetTilt(), 0);
        EXPECT_EQ(dialog.GetReport().GetErrorId(), c.error);
        EXPECT_EQ(crashes.size(), c.crashes);
        if (!crashes.empty()) {
            EXPECT_EQ(crashes.front(), "FindCameraPosition");
        }
    }
}

TEST_F(DlgFindCameraPositionTest, TheEnginesSearchRefusesAProjectItCannotSearch)
{
    // One image: nothing to find it against.
    Vantor::CSmartPtr<Vantor::CProject> single = MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {"/photos/a.jpg"});
    CDlgFindCameraPosition dialog(*single, nullptr);
    dialog.open();
    ASSERT_TRUE(Ended(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DlgFindCameraPositionTest, AProjectThatCannotBeCopiedEndsAsCancelledEvenWhenCancelledFirst)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        auto uncopyable = Vantor::MakeCounted<CUncopyablePanorama>();
        CDlgFindCameraPosition dialog(*uncopyable, nullptr, HeldSearch(search));
        dialog.open();
        if (cancel) dialog.reject(); // before the end, which is queued, arrives
        ASSERT_TRUE(Ended(dialog));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.GetReport().GetErrorId(), 10109); // unexpected: said so
        EXPECT_FALSE(search->entered);
    }
}

} // namespace
