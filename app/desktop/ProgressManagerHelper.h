// IProgressManagerHelper: what the progress manager needs from the frame. Only the timer calls and
// AllocateStatusPane may come from another thread; the rest run on the user-interface thread.
// The status-pane operations ignore pane numbers outside 1 to 6.
#pragma once

namespace Vantor {
class CTask;
}

class IProgressManagerHelper {
public:
    // From now on CProgressManager::Poll runs on the user-interface thread about every 10 ms. Any
    // thread; must not wait for the user-interface thread.
    virtual void StartProgressTimer() = 0;
    virtual void StopProgressTimer() = 0;
    // The end of a task was delivered (user-interface thread; may open modal boxes).
    virtual void OnTaskFinished(Vantor::CTask* task) = 0;
    virtual bool IsUserInterfaceThread() = 0;
    // Dispatches the waiting events; stops at a quit request.
    virtual void PumpMessages() = 0;
    // Reserves a progress pane, 1 to 6, or 0 when none is free. Any thread.
    virtual int AllocateStatusPane() = 0;
    virtual void SetStatusPaneText(int pane, const char* text, bool fitToText) = 0;
    virtual void SetStatusPaneProgress(int pane, double fraction) = 0;
    virtual void ReleaseStatusPane(int pane) = 0;

protected:
    ~IProgressManagerHelper() = default;
};
