// IStartupEnvironment: everything the program's start-up, run and shutdown (CVantorApp) do to the
// engine, the system and the user interface, one operation per step, so that the order of the
// steps can be followed with a fake. CProgramEnvironment (ProgramEnvironment.h) is the program's.
//
// Operations that return an int return an exit status (ExitStatus.h; 0 success) and put their
// messages into the report.
#pragma once

#include "app/startup/StartupChecks.h"
#include "engine/foundation/Error.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

class CCommandLineInfo;
class CStandardCommandLineInfo;

class IStartupEnvironment {
public:
    virtual ~IStartupEnvironment() = default;

    // Shows the messages that end the program or a step (standard error: "error NNNNN: text").
    virtual void ShowErrors(const Vantor::CError& report) = 0;

    virtual void InstallCrashHandler() = 0;
    // Told once after the command line was read whether the run will show windows; the language
    // resources are loaded after this, so their failure can be shown in a window.
    virtual void PrepareUserInterface(bool windows) = 0;

    // Registration: a configuration record of its own (reads the settings, loads the language).
    virtual std::string OpenRegistrationConfiguration() = 0; // the language code
    virtual void InitDocTemplates() = 0;
    virtual int RegisterProgram(Vantor::CError& report) = 0;
    virtual int UnregisterProgram(Vantor::CError& report) = 0;
    virtual int CleanUpFiles(Vantor::CError& report) = 0;
    virtual void CloseRegistrationConfiguration() = 0;

    // The engine application object; CreateApplication makes it once.
    virtual void CreateApplication() = 0;
    virtual bool HasApplication() const = 0;
    virtual void SetSharpening(int32_t strength) = 0; // and forces sharpening of every result
    virtual bool TestFirstTimeForSetDefaultDir() = 0;
    virtual void ResetDirectories() = 0;
    // The outside test harness for the arguments; true when it exists and accepts them (it may
    // have changed the command line then).
    virtual bool CreateHarness(std::span<const std::string> args, CStandardCommandLineInfo& commandLine) = 0;
    virtual void SetApplicationType(int32_t mode) = 0;
    virtual void SetCouldUseGUI(bool couldUseGUI) = 0;
    // The command-line help page in the browser (an exit status); only in a desktop session.
    virtual int ShowHelpPage(Vantor::CError& report) = 0;
    // The command-line usage on the standard output.
    virtual void PrintUsage() = 0;
    virtual int RegisterClassObjects(Vantor::CError& report) = 0;
    virtual uint32_t GetImageBufferMB() = 0;
    virtual void CreateTileMemoryManager(uint32_t budgetMB) = 0;

    // The desktop's start-up.
    virtual void LoadRecentFiles() = 0;
    // A desktop that runs already takes the named file; true when it did (this start then ends).
    virtual bool HandOverToRunningDesktop(const std::string&) { return false; }
    virtual int CreateMainFrame(Vantor::CError& report) = 0; // with drop targets and file types
    virtual bool ProcessShellCommand(const CCommandLineInfo& commandLine) = 0;
    virtual void PostQuit(int status) = 0;
    virtual void ShowSplash() = 0;
    virtual void InstallUserFolders() = 0;
    virtual bool ShowMainWindow() = 0; // true when it is visible
    virtual void ShowHelpOnFirstStart() = 0;
    virtual uint32_t GetDisplayBitsPerPixel() = 0;
    virtual SHardwareFigures GetHardwareFigures(uint32_t memoryBudgetMB) = 0;
    virtual int OptOutMessageBox(int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name) = 0;
    virtual void PostCommand(int32_t command) = 0;

    // The run modes.
    virtual int RunBatch(const CStandardCommandLineInfo& commandLine, Vantor::CError& report) = 0;
    virtual int MakeQuickTimeVRMovie(std::span<const std::string> args, Vantor::CError& report) = 0;
    virtual int RunMessageLoop(Vantor::CError& report) = 0;
    // The crash reporter: turns the crash record of a run that crashed into a bug report.
    virtual int ReportCrash(const std::string& record) = 0;

    // Shutdown.
    virtual void StopBackgroundThreads() = 0;
    virtual void BeginCrashShutdown() = 0;
    virtual int CrashReportsInProgress() = 0;
    virtual void Sleep(std::chrono::milliseconds pause) = 0;
    virtual void ReleaseLanguage() = 0;
};
