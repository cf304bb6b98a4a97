// CSubclassWnd: a hook on the events of an existing widget, without making the widget a class of
// its own. Several hooks may sit on one widget: they form a chain in which the hook attached last
// sees each event first and hands what it does not consume to the next one (attached earlier);
// after the last hook the widget handles the event itself.
//
// A hook is attached to at most one widget at a time. It detaches when it is destroyed, when it is
// attached elsewhere, and when its widget is destroyed (every hook of that widget then detaches
// before the widget's children go). Hooks live on the thread that owns their widget.
#pragma once

#include <QEvent>
#include <QWidget>

namespace CSubclassWndDetail {
class CHookFilter;
}

class CSubclassWnd {
public:
    CSubclassWnd() = default;
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // Attaches the hook to the widget (first leaving any widget it was attached to); null detaches
    // it. Always true.
    bool HookWindow(QWidget* window);

    QWidget* GetHookedWindow() const { return m_window; }
    // The hook attached before this one on the same widget; null for the last of the chain.
    CSubclassWnd* GetNextHook() const { return m_next; }

    // The event of the widget currently handled by a hook (the innermost one when hooks nest);
    // null outside a hook.
    static QEvent* GetCurrentEvent();

protected:
    // Handles one event of the hooked widget; true consumes it. This default hands the event to
    // the next hook, or, after the last one, answers false so that the widget handles it. A
    // derived hook handles what it wants and calls this for the rest (and for what it only
    // observes, before or after its own work).
    virtual bool WindowProc(QEvent* event);

private:
    friend class CSubclassWndMap;
    friend class CSubclassWndDetail::CHookFilter;

    QWidget* m_window = nullptr;
    CSubclassWnd* m_next = nullptr;
};

// The process's record of hooked widgets: widget to the first hook of its chain. Used on the
// user-interface thread only.
class CSubclassWndMap {
public:
    // The first hook of the widget, or null.
    CSubclassWnd* Lookup(const QWidget* window) const;
    // Puts the hook first in the widget's chain; the first hook of a widget installs the event
    // filter that feeds the chain.
    void Add(QWidget* window, CSubclassWnd* hook);
    // Takes the hook out of its widget's chain; the last one removes the event filter.
    void Remove(CSubclassWnd* hook);
    // Detaches every hook of the widget.
    void RemoveAll(QWidget* window);
};

CSubclassWndMap& GetSubclassWndMap();
