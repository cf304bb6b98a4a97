// The frame's side of the progress manager, as a test stands in for it: the status bar's panes and
// a 10 ms timer that polls, started and stopped by queued calls so that no thread waits for the bar's.
#pragma once

#include "app/desktop/ProgressManager.h"
#include "app/desktop/ProgressManagerHelper.h"
#include "app/desktop/ZebStatusBar.h"

#include "engine/foundation/Task.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

class CStatusBarProgressHelper : public IProgressManagerHelper {
public:
    explicit CStatusBarProgressHelper(CZebStatusBar& bar) : m_bar(bar)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (manager) manager->Poll();
        });
    }
    ~CStatusBarProgressHelper()
    {
        if (manager) manager->Shutdown();
    }

    void StartProgressTimer() override
    {
        QMetaObject::invokeMethod(&m_timer, [this] { m_timer.start(); }, Qt::QueuedConnection);
    }
    void StopProgressTimer() override
    {
        QMetaObject::invokeMethod(&m_timer, [this] { m_timer.stop(); }, Qt::QueuedConnection);
    }
    void OnTaskFinished(Vantor::CTask*) override { ++finished; }
    bool IsUserInterfaceThread() override { return QThread::currentThread() == m_bar.thread(); }
    void PumpMessages() override { QCoreApplication::processEvents(); }
    int AllocateStatusPane() override { return m_bar.AllocatePane(CZebStatusBar::kProgressPane); }
    void SetStatusPaneText(int pane, const char* text, bool fitToText) override
    {
        m_bar.SetPaneText(pane, QString::fromUtf8(text), fitToText);
    }
    void SetStatusPaneProgress(int pane, double fraction) override { m_bar.SetPaneProgress(pane, fraction); }
    void ReleaseStatusPane(int pane) override { m_bar.ReleasePane(pane); }

    bool IsTimerActive() const { return m_timer.isActive(); }

    Vantor::CSmartPtr<CProgressManager> manager;
    std::atomic<int> finished{0};

private:
    CZebStatusBar& m_bar;
    QTimer m_timer;
};

// A task that does nothing; only its name is seen.
class CNamedTaskForBar : public Vantor::CTask {
public:
    explicit CNamedTaskForBar(const char* name) : CTask(name) {}

protected:
    void DoRun() override {}
};
