#include "app/desktop/ProgressManager.h"

#include "app/desktop/ProgressHandler.h"

#include "engine/project/Project.h"
#include "engine/project/ProjectExecutionTask.h"

#include <algorithm>
#include <chrono>

using Vantor::CSmartPtr;
using Vantor::CTask;

int64_t ProgressClockNow()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

CProgressManager::CProgressManager(IProgressManagerHelper* helper, ProgressClock clock)
    : m_helper(helper), m_clock(std::move(clock))
{
}

CProgressManager::~CProgressManager() = default;

CSmartPtr<Vantor::IProgressHandler> CProgressManager::CreateProgressHandler()
{
    return Vantor::MakeCounted<CProgressHandler>(this);
}

int CProgressManager::AllocateChannel()
{
    std::lock_guard queueLock(m_queueLock);
    for (int i = 0; i < kChannelCount; ++i) {
        CChannel& channel = m_channels[i];
        if (!channel.inUse && channel.queue.empty()) {
            channel.inUse = true;
            return i + 1;
        }
    }
    return 0;
}

void CProgressManager::FreeChannel(int channel)
{
    if (!IsChannel(channel)) return;
    std::lock_guard queueLock(m_queueLock);
    m_channels[channel - 1].inUse = false;
}

void CProgressManager::AssignStatusPane(int channel)
{
    if (!IsChannel(channel)) return;
    std::lock_guard helperLock(m_helperLock);
    std::lock_guard queueLock(m_queueLock);
    CChannel& c = m_channels[channel - 1];
    if (c.pane == 0 && m_helper) c.pane = m_helper->AllocateStatusPane();
}

void CProgressManager::GiveUpStatusPane(int channel)
{
    if (!IsChannel(channel)) return;
    bool release = false;
    {
        std::lock_guard queueLock(m_queueLock);
        CChannel& c = m_channels[channel - 1];
        if (c.pane != 0) {
            c.paneToRelease = std::exchange(c.pane, 0);
            release = true;
        }
    }
    if (release) {
        CProgressEvent e;
        e.kind = CProgressEvent::kReleasePane;
        PostEvent(channel, std::move(e));
    }
}

void CProgressManager::PostText(int channel, const char* text)
{
    CProgressEvent e;
    e.kind = CProgressEvent::kText;
    e.text = text ? text : "";
    PostEvent(channel, std::move(e));
}

void CProgressManager::PostProgress(int channel, double fraction)
{
    PostEvent(channel, CProgressEvent::Progress(fraction));
}

namespace {

bool IsCancelledRun(CTask* task)
{
    const auto* run = dynamic_cast<Vantor::CProjectExecutionTask*>(task);
    return run && run->GetProject() && run->GetProject()->IsTerminationRequested();
}

} // namespace

void CProgressManager::PostEnd(int channel, CTask* task)
{
    if (!IsChannel(channel)) return;
    if (!task || IsCancelledRun(task)) ClearChannel(channel);
    if (!task) return;
    GiveUpStatusPane(channel);
    CProgressEvent e;
    e.kind = CProgressEvent::kEnd;
    e.task = task;
    PostEvent(channel, std::move(e));
}

void CProgressManager::ClearChannel(int channel)
{
    bool release = false;
    {
        std::lock_guard queueLock(m_queueLock);
        CChannel& c = m_channels[channel - 1];
        c.queue.clear();
        release = c.paneToRelease != 0;
    }
    if (release) {
        CProgressEvent e;
        e.kind = CProgressEvent::kReleasePane;
        PostEvent(channel, std::move(e));
    }
}

void CProgressManager::PostEvent(int channel, CProgressEvent event)
{
    if (!IsChannel(channel) || m_closed) return;
    {
        std::lock_guard queueLock(m_queueLock);
        if (m_closed) return;
        auto& queue = m_channels[channel - 1].queue;
        if (event.kind == CProgressEvent::kProgress && !queue.empty() &&
            queue.back().kind == CProgressEvent::kProgress)
            queue.back().target = event.target;
        else
            queue.push_back(std::move(event));
    }
    bool uiThread = false;
    {
        std::lock_guard helperLock(m_helperLock);
        uiThread = m_helper && m_helper->IsUserInterfaceThread();
    }
    // Work on the user-interface thread keeps the timer from firing: it drives the display itself.
    if (uiThread && m_clock() >= m_nextDirectPoll) {
        if (Poll()) {
            if (IProgressManagerHelper* helper = GetHelper()) {
                try {
                    helper->PumpMessages();
                } catch (...) {
                }
            }
        }
        m_nextDirectPoll = m_clock() + 10;
    }
    SetTimerRunning(true);
}

void CProgressManager::SetTimerRunning(bool run)
{
    std::lock_guard helperLock(m_helperLock);
    if (run == m_timerRunning || !m_helper) return;
    if (run) m_helper->StartProgressTimer();
    else m_helper->StopProgressTimer();
    m_timerRunning = run;
}

IProgressManagerHelper* CProgressManager::GetHelper()
{
    std::lock_guard helperLock(m_helperLock);
    return m_helper;
}

bool CProgressManager::Poll()
{
    if (m_polling) return false;
    m_polling = true;
    bool delivered = false;
    for (CChannel& channel : m_channels) {
        int pane = 0;
        CProgressEvent event;
        bool taken = false;
        {
            std::lock_guard queueLock(m_queueLock);
            if (m_closed) break;
            taken = channel.TakeNext(m_clock(), pane, event);
        }
        if (taken) {
            Dispatch(pane, event);
            delivered = true;
        }
    }
    if (!delivered && CountQueuedEvents() == 0) {
        std::lock_guard helperLock(m_helperLock);
        if (m_timerRunning && m_helper) m_helper->StopProgressTimer();
        m_timerRunning = false;
    }
    m_polling = false;
    return delivered;
}

int CProgressManager::CountQueuedEvents()
{
    std::lock_guard queueLock(m_queueLock);
    int count = 0;
    for (const CChannel& channel : m_channels) count += static_cast<int>(channel.queue.size());
    return count;
}

void CProgressManager::Dispatch(int pane, const CProgressEvent& event)
{
    IProgressManagerHelper* helper = GetHelper();
    if (!helper) return;
    switch (event.kind) {
    case CProgressEvent::kReleasePane: helper->ReleaseStatusPane(pane); break;
    case CProgressEvent::kText:
        helper->SetStatusPaneProgress(pane, 0.0);
        helper->SetStatusPaneText(pane, event.text.c_str(), event.fitPaneToText);
        break;
    case CProgressEvent::kProgress: helper->SetStatusPaneProgress(pane, event.current); break;
    case CProgressEvent::kEnd: helper->OnTaskFinished(event.task.Get()); break;
    default: break;
    }
}

void CProgressManager::Shutdown()
{
    std::lock_guard helperLock(m_helperLock);
    std::lock_guard queueLock(m_queueLock);
    m_helper = nullptr;
    m_closed = true;
    for (CChannel& channel : m_channels) channel.queue.clear();
}

// --- Channels

void CProgressManager::CChannel::ResetBar()
{
    shown = -1.0;
    historyA = historyB = 0;
    lastStep = 0;
    nearFullSince = 0;
}

bool CProgressManager::CChannel::TakeNext(int64_t now, int& outPane, CProgressEvent& out)
{
    outPane = pane != 0 ? pane : paneToRelease;
    if (queue.empty()) return false;
    CProgressEvent& front = queue.front();
    switch (front.kind) {
    case CProgressEvent::kReleasePane:
        ResetBar();
        paneToRelease = 0;
        out = std::move(front);
        queue.erase(queue.begin());
        break;
    case CProgressEvent::kText:
    case CProgressEvent::kEnd:
        if (shown != -1.0 && (shown < 0.98 || now < nearFullSince + 350)) {
            CProgressEvent full = CProgressEvent::Progress(1.0);
            Advance(now, out, full);
        } else {
            ResetBar();
            out = std::move(front);
            queue.erase(queue.begin());
        }
        break;
    case CProgressEvent::kProgress:
        Advance(now, out, front);
        if (front.target == out.current) queue.erase(queue.begin());
        break;
    default: queue.erase(queue.begin()); return false;
    }
    return true;
}

void CProgressManager::CChannel::Advance(int64_t now, CProgressEvent& out, CProgressEvent& e)
{
    const double base = shown < 0 ? 0.0 : shown;
    const double delta = e.target - base;
    double v;
    if (e.current == 0) {
        v = 1e-10; // the bar starts, visibly empty
        historyA = historyB = 0;
    } else if (delta <= 0.005) {
        v = e.target;
    } else {
        const double dt = static_cast<double>(now - lastStep);
        double sum = dt;
        int count = 1;
        if (historyA != 0) sum += historyA, ++count;
        if (historyB != 0) sum += historyB, ++count;
        historyB = historyA;
        historyA = sum;
        const double average = sum / count;
        const double rate = std::max(2.8 * dt / e.target, 200.0);
        // The whole remaining step lands exactly on the target, so the event is seen as done.
        v = rate * delta > average ? base + average / rate : e.target;
    }
    e.current = v;
    if (v > e.target) e.target = v;
    out = CProgressEvent::Progress(v);
    if (nearFullSince == 0 && v > 0.98) nearFullSince = now;
    lastStep = now;
    shown = v;
}
