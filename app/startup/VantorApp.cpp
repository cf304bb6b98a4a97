/*
 * Decides the order of one process run and its exit status, leaving the work itself to the
 * environment interface. A start-up method returns true to go on to Run and false to end, in which
 * case EndStartup has already stored the status that Main passes to Shutdown. InitInstance settles
 * m_runMode in two steps, first from the parsed switches and then through SelectRunMode, and Run
 * branches on the result.
 */
#include "app/startup/VantorApp.h"

#include "app/startup/ExitStatus.h"
#include "app/startup/RunMode.h"
#include "engine/project/Application.h"

using Vantor::CError;

namespace {

constexpr int kOptOutOk = 1;

} // namespace

// The callback uses m_environment, which is declared before m_commandLine and so is already bound
// when the callback is made. InitInstance can call CreateApplication again later, so a repeated
// call has to be harmless.
CVantorApp::CVantorApp(IStartupEnvironment& environment)
    : m_environment(environment), m_commandLine([this](int32_t strength) {
          // The switch may come before the start-up makes the application object.
          m_environment.CreateApplication();
          m_environment.SetSharpening(strength);
      })
{
}

int CVantorApp::Main(std::span<const std::string> args)
{
    m_args.assign(args.begin(), args.end());
    if (IsCrashReportCommandLine(m_args)) {
        m_environment.CreateApplication();
        // Reading index 2 relies on IsCrashReportCommandLine having accepted only a list with at
        // least three entries.
        return Shutdown(m_environment.ReportCrash(m_args[2]), true);
    }
    if (!InitInstance()) return Shutdown(m_startupStatus, true);
    const int status = Run();
    return Shutdown(status, m_runMode != Vantor::kApplicationMovieChild);
}

bool CVantorApp::EndStartup(int status, const CError& report)
{
    if (report.HasErrors() || report.HasWarnings()) m_environment.ShowErrors(report);
    m_startupStatus = status;
    return false;
}

bool CVantorApp::InitInstance()
{
    m_environment.InstallCrashHandler();
    ParseCommandLine(m_args, m_commandLine);
    m_runMode = m_commandLine.runMode;
    if (m_commandLine.errors.HasErrors()) return EndStartup(kExitCommandLine, m_commandLine.errors);

    // Only the harness can still change the mode, and a harness run shows no windows of its own.
    const int32_t expected = SelectRunMode(m_args, m_runMode, {});
    // The empty harness factory above makes this a forecast without creating a harness; the real
    // choice follows once the application object exists.
    m_environment.PrepareUserInterface(expected == Vantor::kApplicationGUI && !m_commandLine.help &&
                                       !m_commandLine.usage);

    if (m_runMode == Vantor::kApplicationRegister) return RunRegistration();

    m_environment.CreateApplication();
    if (m_environment.TestFirstTimeForSetDefaultDir()) m_environment.ResetDirectories();

    // The harness is handed m_commandLine and may change it, so the help, automation and later run
    // steps must read the switches after this call.
    m_runMode = SelectRunMode(m_args, m_runMode, [this](std::span<const std::string> args) {
        return m_environment.CreateHarness(args, m_commandLine);
    });
    m_environment.SetApplicationType(m_runMode);
    if (m_runMode == Vantor::kApplicationCommandLine) m_environment.SetCouldUseGUI(m_commandLine.verbose);

    if (m_commandLine.help || m_commandLine.usage) {
        // The help page opens only in a desktop session with a browser; else the usage says where
        // the pages lie.
        CError report;
        // The usage switch is tested first, so it prints without trying a browser. A failed help
        // page falls back to the same text, its report is dropped and the run still ends with
        // success.
        if (m_commandLine.usage || m_environment.ShowHelpPage(report) != kExitSuccess) m_environment.PrintUsage();
        return EndStartup(kExitSuccess, CError());
    }
    if (m_runMode == Vantor::kApplicationGUI) m_environment.InitDocTemplates();
    if (m_commandLine.runEmbedded || m_commandLine.runAutomated) {
        CError report;
        if (const int status = m_environment.RegisterClassObjects(report); status != kExitSuccess)
            return EndStartup(status, report);
    }
    const uint32_t budget = m_runMode == Vantor::kApplicationMovieChild ? kMovieChildBudgetMB
                                                                         : m_environment.GetImageBufferMB();
    m_environment.CreateTileMemoryManager(budget);
    if (m_runMode != Vantor::kApplicationGUI) return true;
    return StartDesktop(budget);
}

bool CVantorApp::RunRegistration()
{
    m_languageCode = m_environment.OpenRegistrationConfiguration();
    m_environment.InitDocTemplates();
    CError report;
    int status = kExitSuccess;
    if (m_commandLine.regServer) {
        status = m_environment.RegisterProgram(report);
    } else {
        if (m_commandLine.unregister) status = m_environment.UnregisterProgram(report);
        // The clean-up runs even when the removal failed: it does not depend on it.
        if (m_commandLine.cleanUpFiles)
            if (const int cleaned = m_environment.CleanUpFiles(report); status == kExitSuccess) status = cleaned;
    }
    m_environment.CloseRegistrationConfiguration();
    return EndStartup(status, report);
}

bool CVantorApp::StartDesktop(uint32_t memoryBudgetMB)
{
    m_environment.LoadRecentFiles();
    CError report;
    // The hand-over comes before the main frame is created, so a file passed to a running desktop
    // opens no second window here.
    if (m_commandLine.shellCommand == CCommandLineInfo::FileOpen &&
        m_environment.HandOverToRunningDesktop(m_commandLine.fileName))
        return EndStartup(kExitSuccess, report);
    if (const int status = m_environment.CreateMainFrame(report); status != kExitSuccess)
        return EndStartup(status, report);
    // A document that fails to open still returns true: the posted quit is left for the message
    // loop, and Run supplies the final status instead of EndStartup.
    if (m_commandLine.shellCommand != CCommandLineInfo::FileNew && !m_environment.ProcessShellCommand(m_commandLine)) {
        m_environment.PostQuit(kExitCommandLine);
        return true;
    }
    m_environment.ShowSplash();
    m_environment.InstallUserFolders();
    if (m_environment.ShowMainWindow() && m_commandLine.shellCommand != CCommandLineInfo::FileDDE)
        m_environment.ShowHelpOnFirstStart();
    if (NeedsDisplayWarning(m_environment.GetDisplayBitsPerPixel()))
        m_environment.OptOutMessageBox(kMessageDisplayCheck, kMessageDisplayCheckCaption, 0, kDisplayCheckName);
    if (NeedsHardwareWarning(m_environment.GetHardwareFigures(memoryBudgetMB)) &&
        m_environment.OptOutMessageBox(kMessageHardwareCheck, kMessageHardwareCheckCaption, kMessageHardwareCheckOk,
                                       kHardwareCheckName) == kOptOutOk)
        m_environment.PostCommand(kCommandPreferences);
    return true;
}

int CVantorApp::Run()
{
    CError report;
    int status = kExitSuccess;
    switch (m_runMode) {
    case Vantor::kApplicationCommandLine:
    case Vantor::kApplicationHarnessBatch: status = m_environment.RunBatch(m_commandLine, report); break;
    case Vantor::kApplicationMovieChild: status = m_environment.MakeQuickTimeVRMovie(m_args, report); break;
    default: status = m_environment.RunMessageLoop(report); break;
    }
    if (report.HasErrors() || report.HasWarnings()) m_environment.ShowErrors(report);
    return status;
}

int CVantorApp::Shutdown(int status, bool exitInstance)
{
    // Nothing may still run when the language resources go: the worker and the tile saver first.
    if (m_environment.HasApplication()) m_environment.StopBackgroundThreads();
    m_environment.BeginCrashShutdown();
    // The count is read before each pause, so a run with no report in progress does not wait at
    // all, while a stuck one delays the exit by at most 90 x 2 s = 180 s.
    for (int i = 0; i < kCrashReportWaits && m_environment.CrashReportsInProgress() != 0; ++i)
        m_environment.Sleep(kCrashReportPause);
    if (exitInstance) {
        const int exitStatus = ExitInstance();
        // The first failure wins: a status from ExitInstance replaces only a success.
        if (status == kExitSuccess) status = exitStatus;
    }
    return status;
}

int CVantorApp::ExitInstance()
{
    m_environment.ReleaseLanguage();
    return kExitSuccess;
}
