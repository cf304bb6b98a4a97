// CProgramEnvironment: the program's own IStartupEnvironment over the engine application object,
// the crash handler and the language resources. What needs the desktop's toolkit (the windows of
// the run, the display depth, the opt-out box) comes in as SDesktopHooks from the program's main.
//
// The crash handler: the top-level exception filter and the fatal-signal handlers, with this
// program as the reporter process ("-ReportCrash RECORD").
//
// The batch run (app/batch/BatchRun.h) prints its progress on standard error when that is a
// terminal, or with the verbose switch; "-test" loads the test harness from the program's folder
// (TestHarness.h). The movie child ("-MakeQTVR") prints "result N" on standard output for its
// parent. Parts of the run modes that this build does not contain (the desktop's main window, the
// automation service, registration of the program and the help pages) report that they are not
// available and give kExitNotAvailable.
#pragma once

#include "app/startup/StartupEnvironment.h"
#include "engine/project/Log.h"

#include <functional>
#include <memory>
#include <string>

namespace Vantor {
class CApplicationConfiguration;
}

inline constexpr int32_t kMessageDesktopNotAvailable = 10780;
inline constexpr int32_t kMessageAutomationNotAvailable = 10782;
inline constexpr int32_t kMessageRegistrationNotAvailable = 10784;
inline constexpr int32_t kMessageHelpNotAvailable = 10785;

struct SDesktopHooks {
    std::function<void(bool windows)> prepareUserInterface;
    std::function<uint32_t()> displayBitsPerPixel;
    std::function<int(int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name)> optOutMessageBox;
    // The automation service: claims its name on the session bus (an exit status), then serves
    // until it is idle (the exit status of the loop).
    std::function<int(Vantor::CError& report)> registerClassObjects;
    std::function<int(Vantor::CError& report)> runAutomation;
    // The desktop's windows: the main frame (an exit status), showing it, posting to it, its loop.
    std::function<int(Vantor::CError& report)> createMainFrame;
    std::function<bool()> showMainWindow;
    std::function<void(int32_t command)> postCommand;
    std::function<void(int status)> postQuit;
    // The splash window; it closes itself on its timer.
    std::function<void()> showSplash;
    std::function<int(Vantor::CError& report)> runDesktop;
    // The crash reporting: the reporter of errors in this run (installed with the crash handler),
    // and the reporter process's work on a record (an exit status).
    std::function<void()> installCrashReporter;
    std::function<int(const std::string& record)> reportCrash;
    // The desktop's documents: templates, recent files, opening a named file (false: nothing
    // opened), the help on the first start.
    std::function<void()> initDocTemplates;
    std::function<void()> loadRecentFiles;
    std::function<bool(const std::string& path)> openDocumentFile;
    std::function<bool(const std::string& path)> handOverToRunningDesktop;
    std::function<void()> showHelpOnFirstStart;
    // The help switch's page in the browser (an exit status; fails outside a desktop session).
    std::function<int(Vantor::CError& report)> showHelpSwitchPage;
};

class CProgramEnvironment : public IStartupEnvironment {
public:
    explicit CProgramEnvironment(SDesktopHooks hooks = {});
    ~CProgramEnvironment() override;

    void ShowErrors(const Vantor::CError& report) override;
    void InstallCrashHandler() override;
    void PrepareUserInterface(bool windows) override;

    std::string OpenRegistrationConfiguration() override;
    void InitDocTemplates() override;
    int RegisterProgram(Vantor::CError& report) override;
    int UnregisterProgram(Vantor::CError& report) override;
    int CleanUpFiles(Vantor::CError& report) override;
    void CloseRegistrationConfiguration() override;

    void CreateApplication() override;
    bool HasApplication() const override { return m_hasApplication; }
    void SetSharpening(int32_t strength) override;
    bool TestFirstTimeForSetDefaultDir() override;
    void ResetDirectories() override;
    bool CreateHarness(std::span<const std::string> args, CStandardCommandLineInfo& commandLine) override;
    void SetApplicationType(int32_t mode) override;
    void SetCouldUseGUI(bool couldUseGUI) override;
    int ShowHelpPage(Vantor::CError& report) override;
    void PrintUsage() override;
    int RegisterClassObjects(Vantor::CError& report) override;
    uint32_t GetImageBufferMB() override;
    void CreateTileMemoryManager(uint32_t budgetMB) override;

    void LoadRecentFiles() override;
    bool HandOverToRunningDesktop(const std::string& path) override;
    int CreateMainFrame(Vantor::CError& report) override;
    bool ProcessShellCommand(const CCommandLineInfo& commandLine) override;
    void PostQuit(int status) override;
    void ShowSplash() override;
    void InstallUserFolders() override;
    bool ShowMainWindow() override;
    void ShowHelpOnFirstStart() override;
    uint32_t GetDisplayBitsPerPixel() override;
    SHardwareFigures GetHardwareFigures(uint32_t memoryBudgetMB) override;
    int OptOutMessageBox(int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name) override;
    void PostCommand(int32_t command) override;

    int RunBatch(const CStandardCommandLineInfo& commandLine, Vantor::CError& report) override;
    int MakeQuickTimeVRMovie(std::span<const std::string> args, Vantor::CError& report) override;
    int RunMessageLoop(Vantor::CError& report) override;
    int ReportCrash(const std::string& record) override;

    void StopBackgroundThreads() override;
    void BeginCrashShutdown() override;
    int CrashReportsInProgress() override;
    void Sleep(std::chrono::milliseconds pause) override;
    void ReleaseLanguage() override;

private:
    SDesktopHooks m_hooks;
    bool m_hasApplication = false;
    std::unique_ptr<Vantor::CApplicationConfiguration> m_registrationConfiguration;
    Vantor::CSmartPtr<Vantor::ILog> m_harnessLog; // mode 6 only
};
