// zeb3: the desktop program, the command-line batch run, the automation service, the registration
// tool and the movie child, by run mode (app/startup/VantorApp.h). Here only what needs the
// toolkit: the application object of the windows, made when the run shows windows and a display
// is there, with the language failure box, the display depth and the opt-out box; the desktop's
// main frame and message loop (without a display: a message and a non-zero status) with the
// project window's pages, the preferences and the movie options; the automation service of mode 4
// on the session bus, with an application object without windows; the crash reporting (the
// reporter of this run, and the reporter process "-ReportCrash RECORD", with windows when the
// crashed run had them and a display is there).
#include "app/automation/AutomationServer.h"
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/DesktopBus.h"
#include "app/desktop/GuardedApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectView.h"
#include "app/desktop/ScheduleDialog.h"
#include "app/desktop/Splash.h"
#include "app/dialogs/DlgQuickTime.h"
#include "app/dialogs/NewProjectType.h"
#include "app/dialogs/ZebFileDialog.h"
#include "app/pages/Preferences.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/StandardPageDialogs.h"
#include "app/startup/ExitStatus.h"
#include "app/services/CrashReporter.h"
#include "app/services/CrashRecordReader.h"
#include "app/services/HelpTopics.h"
#include "app/services/LanguageFailureBox.h"
#include "app/services/OptOutMessageBox.h"
#include "app/startup/ProgramEnvironment.h"
#include "app/startup/VantorApp.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/bitmapio/quicktime/QuickTimeLibrary.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/project/Application.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "platform/crash/CrashHandler.h"

#include <QApplication>
#include <QDBusConnection>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// QUILVANT_AUTOMATION_IDLE_MS shortens the automation service's idle time (for tests).
std::chrono::milliseconds AutomationIdleTimeout()
{
    const char* value = std::getenv("QUILVANT_AUTOMATION_IDLE_MS");
    const long ms = value ? std::strtol(value, nullptr, 10) : 0;
    return ms > 0 ? std::chrono::milliseconds(ms) : Automation::CAutomationServer::kDefaultIdleTimeout;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    // The image file libraries, the document formats and the project types of the higher libraries
    // must be installed before the application object exists.
    Vantor::BitmapIO::InstallImageFileServices();
    Vantor::Documents::InstallDocumentFileServices();
    Vantor::RegisterBatchCroppingProjectType();
    Vantor::RegisterPanoramaStitchingProjectTypes();
    Vantor::RegisterLensWizardProjectTypes();
    Vantor::RegisterMosaicStitchingProjectType();

    std::unique_ptr<CGuardedApplication> windows;
    std::unique_ptr<CScheduleDialog> schedule; // outlives the frame that uses it
    std::unique_ptr<CDesktopApplication> desktop;
    std::unique_ptr<QCoreApplication> service;
    std::unique_ptr<Automation::CAutomationServer> automation;
    std::unique_ptr<CSplash> splash; // lives until its timer has closed it or the program ends
    SDesktopHooks hooks;
    hooks.prepareUserInterface = [&](bool showsWindows) {
        if (!showsWindows) return;
        if (HasDisplay()) {
            windows = std::make_unique<CGuardedApplication>(argc, argv);
            QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
            Vantor::SetLanguageFailureDisplay(ShowLanguageFailureBox);
            // An exception that leaves an event handler is an error of the message handler.
            windows->SetReportFunction([](const std::string&) { Platform::HandleUnrecoverableError("MessageHandler"); });
            SetCrashReportUserInterface(true);
        }
        desktop = std::make_unique<CDesktopApplication>(windows != nullptr);
        desktop->SetNewProjectChooser(ChooseNewProjectType);
        // The project window's pages, the dialogs they open and their help.
        InstallProjectPages();
        InstallStandardPageDialogs();
        // A movie asks for its options while its parameters are prepared.
        Vantor::SetQuickTimeSaveParametersEditor(EditQuickTimeSaveParameters);
        SetProjectHelp([&](uint32_t helpId) {
            if (desktop) desktop->WinHelp(helpId, true);
        });
        SetDialogHelp([&](uint32_t helpId) {
            if (desktop) desktop->WinHelp(helpId, true);
        });
    };
    hooks.createMainFrame = [&](Vantor::CError& report) {
        if (!desktop) {
            report.AddError(kMessageNoDisplay);
            return int(kExitStartupFailed);
        }
        if (!desktop->CreateMainFrame(report)) return int(kExitStartupFailed);
        // The date-and-time dialog of the frame's Schedule command.
        schedule = std::make_unique<CScheduleDialog>(desktop->GetMainFrame());
        desktop->GetMainFrame()->SetScheduleDialog(schedule.get());
        desktop->GetMainFrame()->SetPreferences([] { ShowPreferences(Vantor::CApplication::GetInstance()); });
        return int(kExitSuccess);
    };
    hooks.showSplash = [&] {
        if (!windows) return;
        splash = std::make_unique<CSplash>();
        splash->Show(2000, 1500);
    };
    hooks.showMainWindow = [&] { return desktop && desktop->ShowMainWindow(); };
    hooks.initDocTemplates = [&] {
        if (desktop) desktop->InitDocTemplates();
    };
    hooks.loadRecentFiles = [&] {
        if (desktop) desktop->LoadRecentFiles();
    };
    hooks.openDocumentFile = [&](const std::string& path) { return desktop && desktop->OpenDocumentFile(path); };
    hooks.handOverToRunningDesktop = [&](const std::string& path) {
        return windows != nullptr && HandOverToRunningDesktop(path);
    };
    hooks.showHelpOnFirstStart = [&] {
        if (desktop) desktop->ShowHelpOnFirstStart();
    };
    hooks.showHelpSwitchPage = [&](Vantor::CError& report) {
        if (!HasDisplay()) return int(kExitNotAvailable); // no browser outside a desktop session
        const std::string code = Vantor::CApplication::GetInstance().GetConfiguration().GetLanguageCode();
        return ShowHelpPage(code, kHelpCommandLinePage, report) ? int(kExitSuccess) : int(kExitStartupFailed);
    };
    hooks.postCommand = [&](int32_t command) {
        if (desktop) desktop->PostCommand(command);
    };
    hooks.postQuit = [&](int status) {
        if (desktop) desktop->PostQuit(status);
    };
    hooks.runDesktop = [&](Vantor::CError& report) {
        const int status = desktop ? desktop->RunMessageLoop(report) : -1;
        return status < 0 ? int(kExitStartupFailed) : status;
    };
    hooks.installCrashReporter = [] { InstallCrashReporter(); };
    hooks.reportCrash = [&](const std::string& record) {
        // Windows only when the crashed run had them and a display is there.
        SCrashRecord facts;
        if (ReadCrashRecord(record, facts) && facts.userInterface && HasDisplay()) {
            windows = std::make_unique<CGuardedApplication>(argc, argv);
            QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
        }
        return RunCrashReportProgram(record);
    };
    hooks.displayBitsPerPixel = [&]() -> uint32_t {
        const QScreen* screen = windows ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? static_cast<uint32_t>(screen->depth()) : 32;
    };
    hooks.optOutMessageBox = [&](int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name) {
        return windows ? OptOutMessageBox(textId, captionId, okCaptionId, name) : kOptOutSwitchedOff;
    };
    hooks.registerClassObjects = [&](Vantor::CError& report) {
        if (!QCoreApplication::instance()) service = std::make_unique<QCoreApplication>(argc, argv);
        automation = std::make_unique<Automation::CAutomationServer>(QDBusConnection::sessionBus(),
                                                                     AutomationIdleTimeout());
        return automation->Start(report) ? kExitSuccess : kExitStartupFailed;
    };
    hooks.runAutomation = [&](Vantor::CError&) {
        QObject::connect(automation.get(), &Automation::CAutomationServer::Idle, [] { QCoreApplication::exit(0); });
        const int status = QCoreApplication::exec();
        automation.reset(); // runs still going stop before the engine shuts down
        return status;
    };

    int status = 0;
    {
        CProgramEnvironment environment(std::move(hooks));
        CVantorApp application(environment);
        status = application.Main(args);
    }
    automation.reset();
    splash.reset();
    desktop.reset();
    Vantor::SetQuickTimeSaveParametersEditor(nullptr);
    Vantor::SetLanguageFailureDisplay(nullptr);
    return status;
}
