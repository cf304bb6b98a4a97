#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

// Time moves only when a test changes now, so the 3000 ms limit can be checked to the millisecond
// without waiting.
class CManualClock final : public IProgressClock {
public:
    int64_t NowMilliseconds() const override { return now; }
    int64_t now = 0;
};

// Records what reaches it: "text:<text>", or the fraction as the handler received it.
class CRecordingHandler final : public IProgressHandler {
public:
    void SetText(const char* text) override { events.push_back("text:" + std::string(text)); }
    void SetProgress(double fraction) override
    {
        // The fraction is kept in its own list; events holds only the order of texts and progress
        // calls.
        events.push_back("progress");
        fractions.push_back(fraction);
    }
    void OnEnd(CTask*) override {}

    std::vector<std::string> events;
    std::vector<double> fractions;
};

class CTermination final : public ITaskTermination {
public:
    bool IsTerminationRequested() override
    {
        // Counted so that a test can tell a report that was held back from one that never asked
        // about termination.
        ++questions;
        return requested;
    }
    std::atomic<bool> requested{false};
    int questions = 0;
};

// A parent that records the mapped fractions and gives a set answer.
class CRecordingNotifier final : public IProgressNotifier {
public:
    bool SetProgress(double fraction) override
    {
        received.push_back(fraction);
        return answer;
    }
    std::vector<double> received;
    bool answer = true;
};

// One report and the clock time in milliseconds at which it is made.
struct SReport {
    int64_t time;
    double fraction;
};

} // namespace

TEST(ProgressNotifier, ThrottlesForwardsByStepTimeAndEnds)
{
    const double nan = std::nan("");
    // Forward steps are measured from the last forwarded value: after 0.100, 0.104 is held and
    // 0.106 goes. A smaller or backward step waits for 3000 ms. In the step back case 0.3 is held
    // at 10 and 0.31 at 2999, 0.3 goes at 3000, 0.303 is too small a step, and 0.306 goes.
    struct {
        const char* what;
        std::vector<SReport> reports;
        std::vector<double> forwarded;
    } cases[] = {
        {"steps under 0.005 are held back", {{0, 0.100}, {1, 0.102}, {2, 0.104}, {3, 0.106}}, {0.100, 0.106}},
        {"a repeat forwards once", {{0, 0.3}, {5000, 0.3}}, {0.3}},
        {"a stall forwards after 3000 ms", {{0, 0.5}, {2999, 0.501}, {3000, 0.501}}, {0.5, 0.501}},
        {"0 and 1 always go through", {{0, 0.5}, {1, 0.0}, {2, 0.999}, {3, 1.0}, {4, 1.0}, {5, 0.0}},
         {0.5, 0.0, 0.999, 1.0, 0.0}},
        {"a step back waits for the time or the step",
         {{0, 0.5}, {10, 0.3}, {2999, 0.31}, {3000, 0.3}, {3001, 0.303}, {3002, 0.306}}, {0.5, 0.3, 0.306}},
        {"out of range and NaN are ignored", {{0, -0.1}, {1, 1.5}, {2, nan}, {5000, nan}}, {}},
        {"the first report in range always goes", {{0, 0.7}}, {0.7}},
    };
    for (const auto& c : cases) {
        CManualClock clock;
        CSmartPtr<CRecordingHandler> handler(new CRecordingHandler);
        CProgressNotifier notifier(nullptr, handler, nullptr, clock);
        for (const SReport& r : c.reports) {
            clock.now = r.time;
            // A report that is held back or ignored still answers true, since only termination may
            // stop the work.
            EXPECT_TRUE(notifier.SetProgress(r.fraction)) << c.what;
        }
        EXPECT_EQ(handler->fractions, c.forwarded) << c.what;
    }
}

TEST(ProgressNotifier, TimeCountsFromTheClockReadAfterTheForward)
{
    // The handler's own time must not eat into the next 3000 ms.
    class CSlowHandler final : public IProgressHandler {
    public:
        explicit CSlowHandler(CManualClock& clock) : m_clock(clock) {}
        void SetText(const char*) override {}
        void SetProgress(double fraction) override
        {
            fractions.push_back(fraction);
            // Stands for a handler that takes a second to draw.
            m_clock.now += 1000;
        }
        void OnEnd(CTask*) override {}
        std::vector<double> fractions;

    private:
        CManualClock& m_clock;
    };
    CManualClock clock;
    CSmartPtr<CSlowHandler> handler(new CSlowHandler(clock));
    CProgressNotifier notifier(nullptr, handler, nullptr, clock);
    notifier.SetProgress(0.5); // forwarded at 0, recorded at 1000
    clock.now = 3500;
    // Only 2500 ms after the recorded 1000, so it is held. Counted from 0 it would be 3500 ms and
    // would go through. At 4000 the full 3000 ms have passed.
    notifier.SetProgress(0.501);
    clock.now = 4000;
    notifier.SetProgress(0.502);
    EXPECT_EQ(handler->fractions, (std::vector<double>{0.5, 0.502}));
}

TEST(ProgressNotifier, TerminationStopsEveryReportAndForwardsNothing)
{
    CSmartPtr<CTermination> termination(new CTermination);
    CSmartPtr<CRecordingHandler> handler(new CRecordingHandler);
    CProgressNotifier notifier(termination, handler, "Loading");

    EXPECT_TRUE(notifier.SetProgress(0.2));
    // The question must not depend on forwarding, or a stalled step could not be cancelled.
    EXPECT_TRUE(notifier.SetProgress(0.2)); // not forwarded, still asked
    EXPECT_EQ(termination->questions, 2);

    termination->requested = true;
    for (double fraction : {0.0, 0.5, 1.0, -0.1, 1.5})
        EXPECT_FALSE(notifier.SetProgress(fraction)) << fraction;
    // Two questions from before plus one for each of the five fractions, the two out of range
    // included.
    EXPECT_EQ(termination->questions, 7);
    EXPECT_EQ(handler->events, (std::vector<std::string>{"text:Loading", "progress"}));
}

TEST(ProgressNotifier, WithoutHandlerAnswersTheTerminationQuestionOnly)
{
    CSmartPtr<CTermination> termination(new CTermination);
    CProgressNotifier notifier(termination, nullptr, "ignored");
    EXPECT_TRUE(notifier.SetProgress(0.5));
    notifier.Restart("ignored");
    // Both kinds of restart must cope with a missing handler.
    notifier.RestartById(10041);
    termination->requested = true;
    EXPECT_FALSE(notifier.SetProgress(0.6));

    CProgressNotifier alone(nullptr, nullptr, nullptr);
    EXPECT_TRUE(alone.SetProgress(0.5));
}

TEST(ProgressNotifier, RestartCompletesAnUnfinishedBarThenShowsTextAndZero)
{
    // From 0.98 on the bar counts as complete, so 0.979 still gets a closing 1.0 and 0.98 does
    // not.
    struct {
        double reached;
        std::vector<double> forwarded; // after the report of `reached`
    } cases[] = {
        {0.5, {1.0, 0.0}},
        {0.979, {1.0, 0.0}},
        {0.98, {0.0}},
        {0.99, {0.0}},
        {0.0, {0.0}},  // the bar never moved: nothing to complete, 0 is shown again
        {-1.0, {0.0}}, // nothing was ever forwarded
    };
    for (const auto& c : cases) {
        CManualClock clock;
        CSmartPtr<CRecordingHandler> handler(new CRecordingHandler);
        CProgressNotifier notifier(nullptr, handler, "First", clock);
        notifier.SetProgress(c.reached);
        // Drops the first text and the report of the reached value, so that only what Restart
        // sends is compared.
        handler->fractions.clear();
        handler->events.clear();
        notifier.Restart("Second");
        EXPECT_EQ(handler->fractions, c.forwarded) << c.reached;
        EXPECT_EQ(handler->events.size(), c.forwarded.size() + 1) << c.reached;
        // The text comes just before the last event, the 0, so the new text is in place when the
        // bar starts again.
        EXPECT_EQ(handler->events[handler->events.size() - 2], "text:Second") << c.reached;
    }
}

TEST(ProgressNotifier, RestartByIdShowsTheMessageTextWhenTheNumberHasOne)
{
    std::string expected, none;
    // The test rests on 10041 having a text and 1 having none, so both are confirmed first.
    ASSERT_TRUE(LoadMessage(expected, 10041));
    ASSERT_FALSE(LoadMessage(none, 1));

    CSmartPtr<CRecordingHandler> handler(new CRecordingHandler);
    CProgressNotifier notifier(nullptr, handler, "First");
    notifier.SetProgress(0.5);
    notifier.RestartById(10041);
    notifier.SetProgress(0.5);
    // The bar is still completed and set back to 0, but no text event is sent. That gives the last
    // two progress events, for 1.0 and 0.0.
    notifier.RestartById(1); // no text for this number
    EXPECT_EQ(handler->events, (std::vector<std::string>{"text:First", "progress", "progress", "text:" + expected,
                                                         "progress", "progress", "progress", "progress"}));
    EXPECT_EQ(handler->fractions, (std::vector<double>{0.5, 1.0, 0.0, 0.5, 1.0, 0.0}));
}

TEST(ProgressNotifier, HoldsItsHandlerAndTerminationWhileAlive)
{
    CSmartPtr<CTermination> termination(new CTermination);
    CSmartPtr<CRecordingHandler> handler(new CRecordingHandler);
    {
        CProgressNotifier notifier(termination, handler, nullptr);
        // One reference is the test's own pointer, the other the notifier's. The second must be
        // gone once the notifier is destroyed.
        EXPECT_EQ(termination->GetRefCount(), 2);
        EXPECT_EQ(handler->GetRefCount(), 2);
        EXPECT_TRUE(handler->events.empty()); // a null first text is not sent
    }
    EXPECT_EQ(termination->GetRefCount(), 1);
    EXPECT_EQ(handler->GetRefCount(), 1);
}

TEST(FractionalProgressNotifier, MapsIntoItsRangeAndReturnsTheParentsAnswer)
{
    CRecordingNotifier parent;
    // The range is given by its start and end, not by its length: 0.5 maps to 0.2 + 0.5 * (0.6 -
    // 0.2) = 0.4.
    CFractionalProgressNotifier step(&parent, 0.2, 0.6);
    EXPECT_TRUE(step.SetProgress(0.5));
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_DOUBLE_EQ(parent.received[0], 0.4);

    parent.answer = false;
    EXPECT_FALSE(step.SetProgress(0.75));

    // Out of range never reaches the parent and never stops the work.
    for (double fraction : {-0.1, 1.5, std::nan("")}) EXPECT_TRUE(step.SetProgress(fraction)) << fraction;
    // The two are the reports of 0.5 and 0.75; the parent's refusal does not keep a report from
    // reaching it.
    EXPECT_EQ(parent.received.size(), 2u);

    // A step can be moved on to the next part of the work: 0.5 now maps to 0.6 + 0.5 * 0.4 = 0.8.
    step.SetRange(0.6, 1.0);
    step.SetProgress(0.5);
    EXPECT_DOUBLE_EQ(parent.received.back(), 0.8);
}

TEST(FractionalProgressNotifier, WithoutParentNeverStopsTheWork)
{
    CFractionalProgressNotifier step(nullptr, 0.0, 1.0);
    EXPECT_TRUE(step.SetProgress(0.5));
    EXPECT_TRUE(step.SetProgress(2.0));
}

TEST(FractionalProgressNotifier, NestedRangesMeetExactlyAtTheirEnds)
{
    // In doubles 0.07 + 1 * (0.6 - 0.07) is above 0.6 and 0.2 + 1 * (0.9 - 0.2) below 0.9: the ends
    // of nested steps must still meet.
    CRecordingNotifier root;
    CFractionalProgressNotifier phase(&root, 0.2, 0.9);
    CFractionalProgressNotifier first(&phase, 0.07, 0.6);
    CFractionalProgressNotifier second(&phase, 0.6, 1.0);
    first.SetProgress(1.0);
    second.SetProgress(0.0);
    second.SetProgress(1.0);
    ASSERT_EQ(root.received.size(), 3u);
    // Compared exactly, not with a tolerance: the end of the first step and the start of the
    // second must be the same double, or the bar could step back slightly between them.
    EXPECT_EQ(root.received[0], root.received[1]);
    EXPECT_EQ(root.received[2], 0.9);
}

TEST(FractionalProgressNotifier, PassesCancellationUpFromTheRunsNotifier)
{
    CSmartPtr<CTermination> termination(new CTermination);
    CSmartPtr<CRecordingHandler> handler(new CRecordingHandler);
    CProgressNotifier run(termination, handler, nullptr);
    CFractionalProgressNotifier step(&run, 0.0, 0.5);
    CFractionalProgressNotifier subStep(&step, 0.5, 1.0);

    // 1.0 in subStep is 1.0 in step, which is 0.5 in run.
    EXPECT_TRUE(subStep.SetProgress(1.0));
    EXPECT_EQ(handler->fractions, (std::vector<double>{0.5}));
    termination->requested = true;
    // The refusal passes from run through step to subStep, and the handler gets nothing more.
    EXPECT_FALSE(subStep.SetProgress(0.5));
    EXPECT_EQ(handler->fractions.size(), 1u);
}
