// CDesktopApplication: the desktop run mode's windows over the start-up steps of app/startup: the
// document templates and recent files, the main frame (made, shown, its posted commands and quit
// requests), the document named on the command line and the message loop. It is the last link of
// the command routing (the application's commands: File Open, the recent files, Print Setup, the
// help commands, Exit). Without a
// display the main frame cannot be made: message kMessageNoDisplay. The scanner library the frame
// used is left when the object goes. Main thread only.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "platform/scanner/Scanner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vantor {
class CError;
}

class CDesktopBusService;
class CDesktopDocuments;
class CFrameScanner;
class CMainFrame;
class QPrinter;

inline constexpr int32_t kMessageNoDisplay = 10960;
inline constexpr int32_t kMessageMainWindowFailed = 10961;

inline constexpr int kCommandHelpTopics = 32828;
inline constexpr int kCommandPrintSetup = 57606;

class CDesktopApplication : public CCommandTarget {
public:
    // hasDisplay false: the program runs without a QApplication.
    explicit CDesktopApplication(bool hasDisplay);
    ~CDesktopApplication() override;

    // The templates (after the engine's application object exists) and the recent files.
    void InitDocTemplates();
    void LoadRecentFiles();
    // False with the message in the report. The frame then takes files that later starts of the
    // program hand over on the session bus (when there is one).
    bool CreateMainFrame(Vantor::CError& report);
    // Off before CreateMainFrame: the frame takes no files over the bus (tests, which must not
    // claim the user's bus name).
    void SetBusHandOver(bool on) { m_busHandOver = on; }
    // The command line's, the file manager's or a second instance's file; false when nothing opened.
    bool OpenDocumentFile(const std::string& path);
    // The help: with context, the page of the help id (message 10587 when it has none); else the
    // start page. A failing opener is shown.
    void WinHelp(uint32_t data, bool context);
    // The start page when the desktop is shown for the first time (a failing opener only on
    // standard error: nothing may wait at start-up).
    void ShowHelpOnFirstStart();
    bool ShowMainWindow();
    // The command goes through the routing once the loop runs.
    void PostCommand(int32_t command);
    // The loop ends with the status once it runs.
    void PostQuit(int status);
    // The loop's exit status; -1 with the message when there is no main frame.
    int RunMessageLoop(Vantor::CError& report);

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    CDesktopDocuments* GetDocuments() const { return m_documents.get(); }
    // The new-project type choice (0 when cancelled, else the project type) for the frame's New
    // Project (32778), offered once it is there.
    void SetNewProjectChooser(std::function<int()> choose);
    // The printer and page the print setup chose, for the program's printing.
    QPrinter& GetPrinter();

private:
    // Leaves the scanner library last, in the program's shutdown (before static destruction).
    Platform::CScannerLibraryOwner m_scannerLibrary;
    bool m_hasDisplay;
    // The documents outlive the frame's windows.
    std::unique_ptr<CDesktopDocuments> m_documents;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CFrameScanner> m_scanner; // the frame's scanner
    std::unique_ptr<CDesktopBusService> m_bus; // files handed over by later starts
    bool m_busHandOver = true;
    std::unique_ptr<QPrinter> m_printer;
    std::function<int()> m_chooseNewProjectType;
};
