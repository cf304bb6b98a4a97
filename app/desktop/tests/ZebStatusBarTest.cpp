// The status bar's panes offscreen: reservation from any thread, lazy widgets, widths, release;
// and a worker's progress shown in a pane through the progress manager.
#include "StatusBarProgressHelper.h"

#include "app/desktop/ZebStatusBar.h"
#include "app/widgets/TextProgressCtrl.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

namespace {

// GoogleTest builds a new fixture for every test, so each one starts with six free panes whatever
// an earlier test reserved.
class ZebStatusBarTest : public ::testing::Test {
protected:
    ZebStatusBarTest()
    {
        bar.resize(900, 24);
        // A child widget reports isVisible() only while its parents are shown, so the pane
        // visibility checks need the bar itself on screen.
        bar.show();
    }

    int AllocateOnWorker(int kind)
    {
        // The start value -1 is neither a pane number nor the 0 of a refused reservation. The join
        // makes the worker's write visible before the return. It also blocks the bar's thread, so
        // a reservation that waited for that thread would hang here.
        int pane = -1;
        std::thread worker([&] { pane = bar.AllocatePane(kind); });
        worker.join();
        return pane;
    }

    CZebStatusBar bar;
};

TEST_F(ZebStatusBarTest, SeventhReservationGivesNothingAndChangesNothing)
{
    // Panes are handed out from the highest number down, which is why other tests can expect pane
    // 6 from a fresh bar.
    for (int expected = 6; expected >= 1; --expected)
        EXPECT_EQ(bar.AllocatePane(CZebStatusBar::kProgressPane), expected);
    EXPECT_EQ(bar.AllocatePane(CZebStatusBar::kTextPane), 0);
    // The refused text request must not have changed the kind of a pane already taken.
    for (int pane = 1; pane <= 6; ++pane) EXPECT_EQ(bar.GetPaneKind(pane), CZebStatusBar::kProgressPane);
}

TEST_F(ZebStatusBarTest, ReservationOnAWorkerMakesTheControlAtTheFirstFractionOnTheBarsThread)
{
    const int pane = AllocateOnWorker(CZebStatusBar::kProgressPane);
    ASSERT_EQ(pane, 6);
    // A widget may only be created on its user interface thread, so the worker's reservation
    // leaves the pane without a control until the next call from the test's thread.
    EXPECT_EQ(bar.GetPaneControl(pane), nullptr);
    bar.SetPaneProgress(pane, 0.25);
    ASSERT_NE(bar.GetPaneControl(pane), nullptr);
    // 0.25 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(bar.GetPaneControl(pane)->GetPos(), 0.25);
    // Made while its pane is still hidden and disabled, it takes the active colours all the same.
    EXPECT_EQ(bar.GetPaneControl(pane)->GetBarColor(), bar.palette().color(QPalette::Active, QPalette::ButtonText));
}

TEST_F(ZebStatusBarTest, ReleaseHidesThePaneAndDeletesItsControl)
{
    const int pane = bar.AllocatePane(CZebStatusBar::kProgressPane);
    bar.SetPaneText(pane, "Loading", false);
    // QPointer turns null when its object is destroyed. No events run between the release and the
    // check below, so the control has to be deleted at once and not by a deferred delete.
    QPointer<CTextProgressCtrl> control = bar.GetPaneControl(pane);
    ASSERT_TRUE(control);
    EXPECT_TRUE(bar.GetPaneFrame(pane)->isVisible());

    bar.ReleasePane(pane);
    EXPECT_FALSE(control);
    EXPECT_FALSE(bar.GetPaneFrame(pane)->isVisible());
    EXPECT_FALSE(bar.GetPaneFrame(pane)->isEnabled());
    EXPECT_EQ(bar.GetPaneFrame(pane)->maximumWidth(), 0);
    EXPECT_EQ(bar.GetPaneKind(pane), CZebStatusBar::kFree);
    // The freed number can be reserved again, here for the other kind.
    EXPECT_EQ(bar.AllocatePane(CZebStatusBar::kTextPane), pane);
}

TEST_F(ZebStatusBarTest, ProgressPaneKeepsItsFirstWidthAndATextPaneFitsItsText)
{
    EXPECT_GT(bar.GetDefaultPaneWidth(), 100); // the width of its message text
    const int progress = bar.AllocatePane(CZebStatusBar::kProgressPane);
    bar.SetPaneText(progress, "Loading", false);
    EXPECT_EQ(bar.GetPaneFrame(progress)->maximumWidth(), bar.GetDefaultPaneWidth());
    bar.SetPaneText(progress, "Blending image 12 of 240 with a long name of the source file", false);
    EXPECT_EQ(bar.GetPaneFrame(progress)->maximumWidth(), bar.GetDefaultPaneWidth());
    EXPECT_EQ(bar.GetPaneControl(progress)->GetText(), "Blending image 12 of 240 with a long name of the source file");

    // Unlike the progress pane above, this one passes true for fitting. The widths depend on the
    // font, so the test compares two texts instead of expecting a pixel count.
    const int text = bar.AllocatePane(CZebStatusBar::kTextPane);
    bar.SetPaneText(text, "x 12", true);
    const int narrow = bar.GetPaneFrame(text)->maximumWidth();
    bar.SetPaneText(text, "x 1200, y 3400", true);
    EXPECT_GT(bar.GetPaneFrame(text)->maximumWidth(), narrow);
    EXPECT_EQ(bar.GetPaneLabel(text)->text(), "x 1200, y 3400");
}

TEST_F(ZebStatusBarTest, PaneNumbersOutsideOneToSixAreIgnored)
{
    // 0 is also what a failed reservation returns, so using that result as a pane number has to be
    // harmless. 7 and -1 lie just past the ends of the valid range or below it.
    for (int pane : {0, 7, -1}) {
        bar.SetPaneText(pane, "x", true);
        bar.SetPaneProgress(pane, 0.5);
        bar.ReleasePane(pane);
        EXPECT_EQ(bar.GetPaneKind(pane), CZebStatusBar::kFree);
    }
}

TEST_F(ZebStatusBarTest, WorkerAndUserInterfaceReservationsNeverShareAPane)
{
    std::promise<std::vector<int>> reserved;
    std::thread worker([&] {
        std::vector<int> panes;
        // The worker keeps its three panes while the other thread holds at most one at a time, so
        // four of six are the most in use and no reservation here should fail. The yield gives the
        // two threads more chances to interleave.
        for (int i = 0; i < 3; ++i) {
            panes.push_back(bar.AllocatePane(CZebStatusBar::kProgressPane));
            std::this_thread::yield();
        }
        reserved.set_value(panes);
    });
    for (int i = 0; i < 2000; ++i) {
        const int pane = bar.AllocatePane(CZebStatusBar::kTextPane);
        if (pane != 0) {
            // Were the worker given the same pane, its kind could read as progress here.
            EXPECT_EQ(bar.GetPaneKind(pane), CZebStatusBar::kTextPane);
            bar.ReleasePane(pane);
        }
    }
    worker.join();
    const std::vector<int> panes = reserved.get_future().get();
    // A pane handed out twice would shrink the set below three. A refused reservation would show
    // as 0, whose kind is kFree, and fail the next check.
    EXPECT_EQ(std::set<int>(panes.begin(), panes.end()).size(), 3u);
    for (int pane : panes) EXPECT_EQ(bar.GetPaneKind(pane), CZebStatusBar::kProgressPane) << pane;
}

// A worker's report reaches a pane through the manager and the timer; its end frees the pane.
TEST_F(ZebStatusBarTest, WorkersProgressIsShownInAPaneUntilItsTaskEnds)
{
    // Declared before the handler, the helper is destroyed after it and shuts the manager down
    // then. The bar belongs to the fixture and outlives both.
    CStatusBarProgressHelper helper(bar);
    helper.manager = Vantor::MakeCounted<CProgressManager>(&helper);
    auto handler = helper.manager->CreateProgressHandler();
    std::promise<void> shown;
    std::thread worker([&] {
        handler->SetText("Stitching");
        handler->SetProgress(0.5);
        // The worker waits here so that its task cannot end, and free the pane, before the test
        // has seen the text and the fraction.
        shown.get_future().wait();
        auto task = Vantor::MakeCounted<CNamedTaskForBar>("Stitch");
        handler->OnEnd(task.Get());
    });
    // qWaitFor runs the event loop, which the queued timer start and the polling need. A failure
    // is only recorded, not returned on: leaving early would destroy a joinable std::thread, which
    // terminates the program.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        CTextProgressCtrl* control = bar.GetPaneControl(6);
        return control && control->GetText() == "Stitching" && control->GetPos() == 0.5;
    }, 5000));
    EXPECT_TRUE(bar.GetPaneFrame(6)->isVisible());
    shown.set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return helper.finished == 1; }, 5000));
    worker.join();
    EXPECT_EQ(bar.GetPaneKind(6), CZebStatusBar::kFree);
    // The stop is a queued call too, so the timer can still be active after the pane is free,
    // until events run again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !helper.IsTimerActive(); }, 5000));
}

} // namespace
