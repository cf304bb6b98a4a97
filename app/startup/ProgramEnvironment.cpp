#include "app/startup/ProgramEnvironment.h"

#include "app/batch/BatchRun.h"
#include "app/startup/CleanUpFiles.h"
#include "app/startup/CommandLineInfo.h"
#include "app/startup/ExitStatus.h"
#include "app/startup/ServiceRegistration.h"
#include "app/startup/ShellRegistration.h"
#include "app/startup/TestHarness.h"
#include "app/startup/Usage.h"
#include "engine/bitmapio/quicktime/MovieChild.h"
#include "engine/bitmapio/quicktime/MovieChildCommand.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/Task.h"
#include "engine/foundation/files/PathName.h"
#include "engine/project/Application.h"
#include "platform/crash/CrashHandler.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

using Vantor::CApplication;
using Vantor::CError;

namespace {

int NotAvailable(CError& report, int32_t message)
{
    report.AddError(message);
    return kExitNotAvailable;
}

} // namespace

CProgramEnvironment::CProgramEnvironment(SDesktopHooks hooks) : m_hooks(std::move(hooks)) {}

CProgramEnvironment::~CProgramEnvironment() = default;

void CProgramEnvironment::ShowErrors(const CError& report)
{
    for (size_t i = 0; i < report.GetErrorCount(); ++i)
        PrintExitMessage(stderr, report.GetErrorIdAt(i), report.GetErrorText(static_cast<uint32_t>(i)));
    for (size_t i = 0; i < report.GetWarningCount(); ++i)
        std::fprintf(stderr, "warning %05d: %s\n", static_cast<int>(report.GetWarningIdAt(i)),
                     report.GetWarningText(static_cast<uint32_t>(i)));
    std::fflush(stderr);
}

void CProgramEnvironment::InstallCrashHandler()
{
    Platform::SetCrashReporterProgram({Vantor::GetExecutablePath(), kCrashReportSwitch});
    Vantor::InstallTopLevelExceptionFilter();
    if (m_hooks.installCrashReporter) m_hooks.installCrashReporter();
}

void CProgramEnvironment::PrepareUserInterface(bool windows)
{
    if (m_hooks.prepareUserInterface) m_hooks.prepareUserInterface(windows);
}

std::string CProgramEnvironment::OpenRegistrationConfiguration()
{
    m_registrationConfiguration = std::make_unique<Vantor::CApplicationConfiguration>();
    return m_registrationConfiguration->GetLanguageCode();
}

int CProgramEnvironment::RegisterProgram(CError& report)
{
    const std::string program = Vantor::GetExecutablePath();
    const bool service = WriteAutomationServiceFile(program, report);
    const bool types = WriteShellTypeFiles(program, report);
    return service && types ? kExitSuccess : kExitStartupFailed;
}

int CProgramEnvironment::UnregisterProgram(CError& report)
{
    const bool service = RemoveAutomationServiceFile(report);
    const bool types = RemoveShellTypeFiles(report);
    return service && types ? kExitSuccess : kExitStartupFailed;
}

int CProgramEnvironment::CleanUpFiles(CError& report)
{
    const Vantor::CApplicationConfiguration& configuration = *m_registrationConfiguration;
    return CleanUpUserFiles(configuration.GetDataFolder(), configuration.GetMakerFolder(), report) ? kExitSuccess
                                                                                                   : kExitCleanUpFailed;
}

void CProgramEnvironment::CloseRegistrationConfiguration()
{
    m_registrationConfiguration.reset();
}

void CProgramEnvironment::CreateApplication()
{
    CApplication::GetInstance();
    m_hasApplication = true;
}

void CProgramEnvironment::SetSharpening(int32_t strength)
{
    Vantor::CApplicationConfiguration& configuration = CApplication::GetInstance().GetConfiguration();
    configuration.SetSharpeningStrength(strength);
    configuration.SetForcedSharpening(true);
}

bool CProgramEnvironment::TestFirstTimeForSetDefaultDir()
{
    return CApplication::GetInstance().TestFirstTimeForSetDefaultDir();
}

void CProgramEnvironment::ResetDirectories()
{
    CApplication::GetInstance().GetConfiguration().ResetDirectories();
}

void CProgramEnvironment::SetApplicationType(int32_t mode)
{
    CApplication::GetInstance().SetApplicationType(mode);
}

void CProgramEnvironment::SetCouldUseGUI(bool couldUseGUI)
{
    CApplication::GetInstance().SetCouldUseGUI(couldUseGUI);
}

int CProgramEnvironment::ShowHelpPage(CError& report)
{
    if (!m_hooks.showHelpSwitchPage) return NotAvailable(report, kMessageHelpNotAvailable);
    return m_hooks.showHelpSwitchPage(report);
}

void CProgramEnvironment::PrintUsage()
{
    const std::string code = CApplication::GetInstance().GetConfiguration().GetLanguageCode();
    const std::filesystem::path help =
        std::filesystem::path(Vantor::GetLanguageDllPath(code, Vantor::kLanguagePrefix)) / "help";
    std::fputs(GetUsageText(help).c_str(), stdout);
    std::fflush(stdout);
}

int CProgramEnvironment::RegisterClassObjects(CError& report)
{
    if (!m_hooks.registerClassObjects) return NotAvailable(report, kMessageAutomationNotAvailable);
    return m_hooks.registerClassObjects(report);
}

uint32_t CProgramEnvironment::GetImageBufferMB()
{
    return CApplication::GetInstance().GetConfiguration().GetImageBufferMB();
}

void CProgramEnvironment::CreateTileMemoryManager(uint32_t budgetMB)
{
    CApplication::GetInstance().CreateTileMemoryManager(budgetMB);
}

int CProgramEnvironment::CreateMainFrame(CError& report)
{
    if (!m_hooks.createMainFrame) return NotAvailable(report, kMessageDesktopNotAvailable);
    return m_hooks.createMainFrame(report);
}

void CProgramEnvironment::InitDocTemplates()
{
    if (m_hooks.initDocTemplates) m_hooks.initDocTemplates();
}

void CProgramEnvironment::LoadRecentFiles()
{
    if (m_hooks.loadRecentFiles) m_hooks.loadRecentFiles();
}

bool CProgramEnvironment::HandOverToRunningDesktop(const std::string& path)
{
    return m_hooks.handOverToRunningDesktop && m_hooks.handOverToRunningDesktop(path);
}

bool CProgramEnvironment::ProcessShellCommand(const CCommandLineInfo& commandLine)
{
    switch (commandLine.shellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileDDE: return true;
    case CCommandLineInfo::FileOpen:
        return m_hooks.openDocumentFile && m_hooks.openDocumentFile(commandLine.fileName);
    default: return false; // printing and the framework's registration are not offered
    }
}

void CProgramEnvironment::ShowHelpOnFirstStart()
{
    if (m_hooks.showHelpOnFirstStart) m_hooks.showHelpOnFirstStart();
}

void CProgramEnvironment::PostQuit(int status)
{
    if (m_hooks.postQuit) m_hooks.postQuit(status);
}

void CProgramEnvironment::ShowSplash()
{
    if (m_hooks.showSplash) m_hooks.showSplash();
}

bool CProgramEnvironment::ShowMainWindow()
{
    return m_hooks.showMainWindow && m_hooks.showMainWindow();
}

void CProgramEnvironment::PostCommand(int32_t command)
{
    if (m_hooks.postCommand) m_hooks.postCommand(command);
}

void CProgramEnvironment::InstallUserFolders()
{
    CApplication::GetInstance().GetConfiguration().InstallUserFolders();
}

uint32_t CProgramEnvironment::GetDisplayBitsPerPixel()
{
    return m_hooks.displayBitsPerPixel ? m_hooks.displayBitsPerPixel() : 32;
}

SHardwareFigures CProgramEnvironment::GetHardwareFigures(uint32_t memoryBudgetMB)
{
    return CollectHardwareFigures(memoryBudgetMB, CApplication::GetInstance().GetConfiguration());
}

int CProgramEnvironment::OptOutMessageBox(int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name)
{
    // Without a desktop nothing can be shown: as if the box were switched off.
    constexpr int kNothingShown = 5;
    return m_hooks.optOutMessageBox ? m_hooks.optOutMessageBox(textId, captionId, okCaptionId, name) : kNothingShown;
}

bool CProgramEnvironment::CreateHarness(std::span<const std::string> args, CStandardCommandLineInfo& commandLine)
{
    CError report;
    m_harnessLog = CreateTestHarness(Vantor::CPathName(Vantor::GetExecutablePath()).GetFolder(), args, commandLine,
                                     report);
    if (report.HasErrors() || report.HasWarnings()) ShowErrors(report);
    return m_harnessLog != nullptr;
}

int CProgramEnvironment::RunBatch(const CStandardCommandLineInfo& commandLine, CError& report)
{
    SBatchJob job;
    job.projectFile = commandLine.inputFileName;
    job.saveArguments = commandLine.saveArguments;
    job.log = m_harnessLog;
    job.liveProgress = ::isatty(STDERR_FILENO) == 1;
    if (job.liveProgress || commandLine.verbose) job.progressStream = stderr;
    return GetBatchExitStatus(RunBatchJob(std::move(job), report));
}

int CProgramEnvironment::MakeQuickTimeVRMovie(std::span<const std::string> args, CError& report)
{
    const int32_t result = Vantor::MakeQuickTimeVRMovie(args);
    if (result == Vantor::kMovieChildUnusable) report.AddError(Vantor::kMovieChildUnusable);
    // The parent reads the result here: an exit status has 8 bits only.
    std::fputs(Vantor::FormatMovieChildResult(result).c_str(), stdout);
    std::fflush(stdout);
    return result == 0 ? kExitSuccess : kExitMovieFailed;
}

int CProgramEnvironment::RunMessageLoop(CError& report)
{
    const bool automation = CApplication::GetInstance().GetApplicationType() == Vantor::kApplicationOleAutomation;
    if (automation && m_hooks.runAutomation) return m_hooks.runAutomation(report);
    if (!automation && m_hooks.runDesktop) return m_hooks.runDesktop(report);
    return NotAvailable(report, automation ? kMessageAutomationNotAvailable : kMessageDesktopNotAvailable);
}

int CProgramEnvironment::ReportCrash(const std::string& record)
{
    CError report;
    if (!m_hooks.reportCrash) {
        const int status = NotAvailable(report, kMessageDesktopNotAvailable);
        ShowErrors(report);
        return status;
    }
    return m_hooks.reportCrash(record);
}

void CProgramEnvironment::StopBackgroundThreads()
{
    CApplication::GetInstance().StopBackgroundThreads();
}

void CProgramEnvironment::BeginCrashShutdown()
{
    Platform::BeginCrashHandlerShutdown();
}

int CProgramEnvironment::CrashReportsInProgress()
{
    return Platform::CrashReportsInProgress();
}

void CProgramEnvironment::Sleep(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
}

void CProgramEnvironment::ReleaseLanguage()
{
    Vantor::SetLanguageResourceDll(nullptr, Vantor::kLanguagePrefix);
}
