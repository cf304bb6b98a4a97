// A progress manager over a recording helper and a clock the test moves. The helper hands out
// panes from 6 down like the status bar and logs every pane operation and task end.
#pragma once

#include "app/desktop/ProgressManager.h"
#include "app/desktop/ProgressManagerHelper.h"

#include "engine/foundation/Task.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CProgressScene : public IProgressManagerHelper {
public:
    CProgressScene()
        : manager(Vantor::MakeCounted<CProgressManager>(this, [this] { return now.load(); }))
    {
    }

    // Polls every 10 ms of the clock until a poll finds nothing to deliver or to wait for.
    void Drain()
    {
        for (int i = 0; i < 10000; ++i) {
            const bool delivered = manager->Poll();
            now += 10;
            if (!delivered && manager->CountQueuedEvents() == 0) return;
        }
    }

    // The log with runs of equal lines written once, as "line x N".
    std::vector<std::string> Collapsed()
    {
        std::lock_guard guard(lock);
        std::vector<std::string> out;
        for (size_t i = 0; i < log.size();) {
            size_t j = i;
            while (j < log.size() && log[j] == log[i]) ++j;
            out.push_back(j - i > 1 ? log[i] + " x" + std::to_string(j - i) : log[i]);
            i = j;
        }
        return out;
    }

    void StartProgressTimer() override { Count(); timerRunning = true; }
    void StopProgressTimer() override { Count(); timerRunning = false; }
    void OnTaskFinished(Vantor::CTask* task) override
    {
        Count();
        Log(std::string("end ") + (task ? task->GetName() : "null"));
        if (onFinished) onFinished(task);
    }
    bool IsUserInterfaceThread() override
    {
        Count();
        return reportsOnUiThread && std::this_thread::get_id() == uiThread;
    }
    void PumpMessages() override { Count(); Log("pump"); }
    int AllocateStatusPane() override
    {
        Count();
        std::lock_guard guard(lock);
        for (int pane = 6; pane >= 1; --pane) {
            if (!reserved[pane]) {
                reserved[pane] = true;
                return pane;
            }
        }
        return 0;
    }
    void SetStatusPaneText(int pane, const char* text, bool fit) override
    {
        Count();
        Log("text " + std::to_string(pane) + " " + text + (fit ? " fit" : ""));
        if (onText) onText();
    }
    void SetStatusPaneProgress(int pane, double fraction) override
    {
        Count();
        char value[32];
        std::snprintf(value, sizeof value, "%g", fraction);
        Log("progress " + std::to_string(pane) + " " + value);
    }
    void ReleaseStatusPane(int pane) override
    {
        Count();
        {
            std::lock_guard guard(lock);
            if (pane >= 1 && pane <= 6) reserved[pane] = false;
        }
        Log("release " + std::to_string(pane));
    }

    std::atomic<int64_t> now{1000};
    std::atomic<int> helperCalls{0};
    std::atomic<bool> timerRunning{false};
    bool reportsOnUiThread = false; // reports come from workers unless set
    std::thread::id uiThread = std::this_thread::get_id();
    std::function<void(Vantor::CTask*)> onFinished;
    std::function<void()> onText;
    std::mutex lock;
    std::vector<std::string> log;
    bool reserved[7] = {};
    Vantor::CSmartPtr<CProgressManager> manager;

private:
    void Count() { ++helperCalls; }
    void Log(std::string line)
    {
        std::lock_guard guard(lock);
        log.push_back(std::move(line));
    }
};

// A task that does nothing; only its name is seen.
class CNamedTask : public Vantor::CTask {
public:
    explicit CNamedTask(const char* name) : CTask(name) {}

protected:
    void DoRun() override {}
};
