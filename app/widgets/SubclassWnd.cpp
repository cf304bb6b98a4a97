/*
 * Lets objects see a widget's events before the widget does, through one Qt event filter per
 * hooked widget. The filter looks up the first hook in a process-wide map and calls its
 * WindowProc; the default WindowProc passes the event along the m_next links. The map entry and
 * the filter exist only while the chain has a hook. They can end from either side: the last hook
 * leaves and the filter is deleted, or the widget dies and its filter detaches the hooks.
 */
#include "app/widgets/SubclassWnd.h"

#include <QObject>

#include <unordered_map>

namespace CSubclassWndDetail {

// The event filter of one hooked widget, a child of it: the widget's end deletes it among its
// children, which detaches every hook before the widget is gone.
class CHookFilter final : public QObject {
public:
    explicit CHookFilter(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }
    ~CHookFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Clearing m_window tells the destructor that the chain is already gone, so it does not start
    // removing hooks again.
    void Detach()
    {
        m_window->removeEventFilter(this);
        m_window = nullptr;
    }

private:
    QWidget* m_window;
};

} // namespace CSubclassWndDetail

namespace {

using CSubclassWndDetail::CHookFilter;

struct SChain {
    CSubclassWnd* first = nullptr;
    CHookFilter* filter = nullptr;
};

std::unordered_map<const QWidget*, SChain>& Chains()
{
    static std::unordered_map<const QWidget*, SChain> chains;
    return chains;
}

QEvent* g_currentEvent = nullptr;

} // namespace

namespace CSubclassWndDetail {

CHookFilter::~CHookFilter()
{
    // Deleted with the widget: its hooks go first, and the chain no longer names this filter.
    if (!m_window) return;
    const auto found = Chains().find(m_window);
    // RemoveAll ends in Remove, which deletes the filter named by the chain; clearing the name
    // first prevents a second delete of this object.
    if (found != Chains().end()) found->second.filter = nullptr;
    GetSubclassWndMap().RemoveAll(m_window);
}

bool CHookFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window) return false;
    CSubclassWnd* first = GetSubclassWndMap().Lookup(m_window);
    if (!first) return false;
    // A hook may cause another event while handling this one, so the outer event is put back after
    // the inner call.
    QEvent* const saved = g_currentEvent;
    g_currentEvent = event;
    // The hook may detach itself here, and if it was the last one this filter is deleted. No
    // member is used after the call for that reason.
    const bool consumed = first->WindowProc(event);
    g_currentEvent = saved;
    return consumed;
}

} // namespace CSubclassWndDetail

CSubclassWnd::~CSubclassWnd()
{
    if (m_window) HookWindow(nullptr);
}

bool CSubclassWnd::HookWindow(QWidget* window)
{
    // Remove finds the chain through the hook's m_window, so that field is cleared only
    // afterwards. Hooking the same widget again moves the hook to the front of the chain.
    if (m_window) GetSubclassWndMap().Remove(this);
    m_window = nullptr;
    if (window) {
        GetSubclassWndMap().Add(window, this);
        m_window = window;
    }
    return true;
}

QEvent* CSubclassWnd::GetCurrentEvent()
{
    return g_currentEvent;
}

bool CSubclassWnd::WindowProc(QEvent* event)
{
    return m_next ? m_next->WindowProc(event) : false;
}

CSubclassWnd* CSubclassWndMap::Lookup(const QWidget* window) const
{
    const auto found = Chains().find(window);
    return found == Chains().end() ? nullptr : found->second.first;
}

void CSubclassWndMap::Add(QWidget* window, CSubclassWnd* hook)
{
    SChain& chain = Chains()[window];
    hook->m_next = chain.first;
    chain.first = hook;
    if (!chain.filter) chain.filter = new CHookFilter(window); // owned by the widget
}

void CSubclassWndMap::Remove(CSubclassWnd* hook)
{
    const auto found = Chains().find(hook->m_window);
    if (found == Chains().end()) return;
    SChain& chain = found->second;
    if (chain.first == hook) {
        chain.first = hook->m_next;
    } else {
        CSubclassWnd* previous = chain.first;
        while (previous && previous->m_next != hook) previous = previous->m_next;
        if (previous) previous->m_next = hook->m_next;
    }
    // A hook that detaches inside its own WindowProc and then calls the base version gets false,
    // as there is no next hook left to reach.
    hook->m_next = nullptr;
    if (!chain.first) {
        CHookFilter* filter = chain.filter;
        Chains().erase(found);
        if (filter) {
            filter->Detach();
            delete filter; // a child of the widget, taken out before the widget goes
        }
    }
}

void CSubclassWndMap::RemoveAll(QWidget* window)
{
    while (CSubclassWnd* first = Lookup(window)) first->HookWindow(nullptr);
}

CSubclassWndMap& GetSubclassWndMap()
{
    static CSubclassWndMap map;
    return map;
}
