/*
 * Attaches event hooks to a widget and checks who sees a probe event, in which order, and what
 * remains after hooks or widget go away. Hooks and widget write their names into one log, which
 * Probe clears, fills by sending the event and returns. The hooks on a widget form a chain; a map
 * leads from the widget to the hook attached last, which is the first to be called. Passing an
 * event to the base WindowProc hands it further down, finally to the widget.
 */
#include "app/widgets/SubclassWnd.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two types, so that an event sent from within a probe's handling is not taken for another probe.
const QEvent::Type kProbe = QEvent::Type(QEvent::User + 1);
const QEvent::Type kInner = QEvent::Type(QEvent::User + 2);

// A widget that records the probes it handles itself.
class CLoggingWidget : public QWidget {
public:
    explicit CLoggingWidget(std::vector<std::string>& log) : m_log(log) {}
    bool event(QEvent* event) override
    {
        if (event->type() == kProbe) m_log.push_back("widget");
        return QWidget::event(event);
    }

private:
    std::vector<std::string>& m_log;
};

// A hook that records probes, consumes them when asked and passes everything else on.
class CLoggingHook : public CSubclassWnd {
public:
    CLoggingHook(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    bool consume = false;
    // Runs while the probe is being handled, after the name is logged and before the event is
    // passed on.
    std::function<void(QEvent*)> during;

protected:
    bool WindowProc(QEvent* event) override
    {
        if (event->type() != kProbe) return CSubclassWnd::WindowProc(event);
        m_log.push_back(m_name);
        if (during) during(event);
        // With consume set, the base call is skipped, so neither the older hooks nor the widget
        // see the probe; true marks it as handled.
        return consume || CSubclassWnd::WindowProc(event);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class SubclassWnd : public ::testing::Test {
protected:
    std::vector<std::string> Probe()
    {
        log.clear();
        QEvent probe(kProbe);
        // Sent rather than posted: the log is complete when the call returns.
        QCoreApplication::sendEvent(widget.get(), &probe);
        return log;
    }

    // Must stand before the widget, which takes a reference to it when made and is destroyed
    // first.
    std::vector<std::string> log;
    std::unique_ptr<CLoggingWidget> widget = std::make_unique<CLoggingWidget>(log);
};

using Log = std::vector<std::string>;

TEST_F(SubclassWnd, TheHookAttachedLastSeesEachEventFirstAndPassesItDownTheChain)
{
    CLoggingHook first("first", log), second("second", log);
    EXPECT_TRUE(first.HookWindow(widget.get()));
    EXPECT_TRUE(second.HookWindow(widget.get()));
    EXPECT_EQ(Probe(), (Log{"second", "first", "widget"}));
    // The next hook is the one attached earlier; the map knows just the head of the chain.
    EXPECT_EQ(second.GetNextHook(), &first);
    EXPECT_EQ(GetSubclassWndMap().Lookup(widget.get()), &second);

    second.consume = true;
    EXPECT_EQ(Probe(), (Log{"second"}));
}

TEST_F(SubclassWnd, RemovingHooksKeepsTheOthersInOrderAndTheLastOneFreesTheWidget)
{
    CLoggingHook a("a", log), b("b", log), c("c", log);
    a.HookWindow(widget.get());
    b.HookWindow(widget.get());
    c.HookWindow(widget.get());
    // A null widget detaches the hook. Here c must be linked to a, while the map entry stays with
    // c.
    b.HookWindow(nullptr); // from the middle
    EXPECT_EQ(Probe(), (Log{"c", "a", "widget"}));
    // Removing the head passes the map entry to a; once a goes too, the entry is gone and the
    // lookup gives null.
    c.HookWindow(nullptr); // the first of the chain
    EXPECT_EQ(GetSubclassWndMap().Lookup(widget.get()), &a);
    EXPECT_EQ(Probe(), (Log{"a", "widget"}));
    a.HookWindow(nullptr);
    EXPECT_EQ(GetSubclassWndMap().Lookup(widget.get()), nullptr);
    EXPECT_EQ(Probe(), (Log{"widget"}));
    EXPECT_EQ(a.GetHookedWindow(), nullptr);
}

TEST_F(SubclassWnd, AHookDestroyedWhileAttachedDetachesItselfAndOneMovedLeavesItsWidget)
{
    auto gone = std::make_unique<CLoggingHook>("gone", log);
    CLoggingHook moving("moving", log);
    moving.HookWindow(widget.get());
    gone->HookWindow(widget.get());
    // The destroyed hook was attached last and so was the head; its destructor must put the older
    // hook back in that place.
    gone.reset();
    EXPECT_EQ(Probe(), (Log{"moving", "widget"}));

    std::vector<std::string> otherLog;
    // Declared after the hook, so this widget is destroyed first, with the hook still attached.
    // The test's end thus relies on a dying widget detaching its hooks.
    CLoggingWidget other(otherLog);
    moving.HookWindow(&other);
    EXPECT_EQ(Probe(), (Log{"widget"}));
    EXPECT_EQ(GetSubclassWndMap().Lookup(widget.get()), nullptr);
    EXPECT_EQ(moving.GetHookedWindow(), &other);
}

TEST_F(SubclassWnd, DestroyingTheWidgetDetachesEveryHookAndLaterHookEndsDoNothing)
{
    auto first = std::make_unique<CLoggingHook>("first", log);
    CLoggingHook second("second", log);
    first->HookWindow(widget.get());
    second.HookWindow(widget.get());
    // Kept as a key for the lookup; it is not dereferenced once the widget is gone.
    const QWidget* address = widget.get();
    widget.reset();
    EXPECT_EQ(first->GetHookedWindow(), nullptr);
    EXPECT_EQ(second.GetHookedWindow(), nullptr);
    EXPECT_EQ(GetSubclassWndMap().Lookup(address), nullptr);
    first.reset(); // idle: nothing to undo
}

TEST_F(SubclassWnd, TheCurrentEventIsTheOneAHookHandlesAndIsRestoredAfterwards)
{
    CLoggingHook hook("hook", log);
    hook.HookWindow(widget.get());
    QEvent* seen = nullptr;
    QEvent* afterInner = nullptr;
    QEvent* seenInner = nullptr;
    class CInnerHook : public CSubclassWnd {
    public:
        // A local class cannot use the test's local variables, so the result goes out through this
        // pointer. It must be set before an inner event arrives.
        QEvent** seen = nullptr;
        bool WindowProc(QEvent* event) override
        {
            if (event->type() == kInner) *seen = GetCurrentEvent();
            return CSubclassWnd::WindowProc(event);
        }
    } inner;
    inner.seen = &seenInner;
    inner.HookWindow(widget.get());
    hook.during = [&](QEvent* event) {
        seen = CSubclassWnd::GetCurrentEvent();
        QEvent nested(kInner);
        // The nested event reaches the inner hook first, as that was attached last. This hook
        // passes it on without running during again, since it is no probe.
        QCoreApplication::sendEvent(widget.get(), &nested);
        // Compared here because the nested event ends with this function.
        EXPECT_EQ(seenInner, &nested);
        // Handling the nested event must have put the outer probe back as the current one.
        afterInner = CSubclassWnd::GetCurrentEvent();
        EXPECT_EQ(afterInner, event);
    };
    Probe();
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(afterInner, seen);
    EXPECT_EQ(CSubclassWnd::GetCurrentEvent(), nullptr);
}

} // namespace
