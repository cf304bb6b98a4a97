// CDesktopApplication: the desktop run mode's windows over the start-up steps of app/startup: the
// main frame (made, shown, its posted commands and quit requests) and the message loop. It is the
// last link of the command routing (the application's commands). Without a display the main frame
// cannot be made: message kMessageNoDisplay. Main thread only.
#pragma once

#include "app/desktop/CommandTarget.h"

#include <cstdint>
#include <memory>

namespace Vantor {
class CError;
}

class CMainFrame;

inline constexpr int32_t kMessageNoDisplay = 10960;
inline constexpr int32_t kMessageMainWindowFailed = 10961;

class CDesktopApplication : public CCommandTarget {
public:
    // hasDisplay false: the program runs without a QApplication.
    explicit CDesktopApplication(bool hasDisplay);
    ~CDesktopApplication() override;

    // False with the message in the report.
    bool CreateMainFrame(Vantor::CError& report);
    bool ShowMainWindow();
    // The command goes through the routing once the loop runs.
    void PostCommand(int32_t command);
    // The loop ends with the status once it runs.
    void PostQuit(int status);
    // The loop's exit status; -1 with the message when there is no main frame.
    int RunMessageLoop(Vantor::CError& report);

    CMainFrame* GetMainFrame() const { return m_frame.get(); }

private:
    bool m_hasDisplay;
    std::unique_ptr<CMainFrame> m_frame;
};
