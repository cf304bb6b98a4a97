// IScannerWindow: what scanning asks of the calling window: the device chooser, the scan dialog
// on an open device, and a progress pane with Stop while slow work runs on a thread of its own.
// All of it is called on the window's thread; the desktop implements it with dialogs of its own,
// tests with scripted answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Platform {
class CScanner;
}

namespace Vantor {

// Progress of background work; safe to call from the working thread.
class IScanProgress {
public:
    virtual void SetProgress(double fraction) = 0;

protected:
    ~IScanProgress() = default;
};

class IScannerWindow {
public:
    // The chooser over the devices' labels, starting on current (-1: none); the chosen index, or
    // -1 when the user cancelled.
    virtual int ChooseScanner(const std::vector<std::string>& labels, int current) = 0;
    // The scan dialog on the open device (its options may be changed); true for Scan (one pass),
    // false for Close.
    virtual bool AskScan(Platform::CScanner& scanner) = 0;
    // Runs work on another thread while a progress pane shows text and a Stop button; Stop calls
    // stop (on this thread) and the pane stays until work returns. Returns after work returned.
    virtual void RunInBackground(const std::string& text, const std::function<void(IScanProgress&)>& work,
                                 const std::function<void()>& stop) = 0;
    // Brings the window to the foreground (before a page's save question).
    virtual void BringToFront() = 0;

protected:
    ~IScannerWindow() = default;
};

} // namespace Vantor
