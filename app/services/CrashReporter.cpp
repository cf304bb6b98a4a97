/*
 * Turns a crash into a bug report, in this process or in a separate one. OnCrash first writes the
 * record; if the process is ending, the record goes to a reporter process, whose work is
 * RunCrashReportProgram, otherwise ReportCrash carries on here. Either way ends in the notice and
 * dialog, in a silent send that the user's stored answer allows, or in no report. The collector is
 * shared behind a mutex and the user-interface flag is atomic, so both can be read from whichever
 * thread reports.
 */
#include "app/services/CrashReporter.h"

#include "app/services/CrashRecordReader.h"
#include "app/services/DlgBugReport.h"
#include "app/services/SystemInformationReport.h"
#include "app/services/VersionInformation.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Error.h"
#include "platform/crash/CrashHandler.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> g_userInterface{false};
std::mutex g_lock;
BugReportSectionCollector g_collect = CollectBugReportSections;

// Returns a copy, so that the collector itself runs after the lock has been released.
BugReportSectionCollector Collector()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_collect;
}

QApplication* GuiApplication()
{
    // Null both when no application object exists and when it is only a QCoreApplication, which
    // cannot show windows.
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

bool OnUserInterfaceThread()
{
    const QApplication* app = GuiApplication();
    return app && QThread::currentThread() == app->thread();
}

// The report on the user-interface thread: the notice, then the dialog.
void ShowCrashReport(CBugReport& report)
{
    MessageBoxById(kMessageBugReportCrashed, 0, EBoxIcon::Critical, EBoxButtons::Ok, false);
    CDlgBugReport dialog(report);
    GetUserInterface().ExecDialog(dialog);
}

// Only after the user confirmed the send question for good (SendBugReport not 0).
bool MaySendSilently()
{
    return IsOptedOut(kSendBugReportName, false);
}

void SendSilently(const CBugReport& report)
{
    // A silent send has nobody to show messages to, so they end with this local object.
    Vantor::CError discarded;
    report.Send(discarded);
}

void OnCrash(const Platform::SCrashInfo& info)
{
    const std::filesystem::path record = Platform::WriteCrashRecord(Platform::GetCrashRecordFolder(), info);
    if (record.empty()) return; // no record, no report
    if (info.processEnds) {
        Platform::StartCrashReporterProcess(record);
        return;
    }
    ReportCrash(record.string(), info.activity, "UNKNOWN", nullptr);
}

} // namespace

void InstallCrashReporter(BugReportSectionCollector collect)
{
    const std::filesystem::path folder = Platform::GetCrashRecordFolder();
    if (!Platform::PrepareCrashRecordFolder(folder)) {
        Vantor::CError refused;
        refused.AddWarningFormatted(kMessageCrashFolderRefused, folder.string());
        std::fprintf(stderr, "warning %05d: %s\n", int(refused.GetWarningIdAt(0)), refused.GetWarningText(0));
    }
    {
        // The collector is stored before OnCrash is registered below, so that a crash arriving
        // right after registration already uses the chosen one.
        std::lock_guard<std::mutex> lock(g_lock);
        g_collect = std::move(collect);
    }
    Platform::SetCrashReporter(OnCrash);
    Platform::SetUnrecoverableNotice(ShowUnrecoverableNotice);
}

void ShowUnrecoverableNotice()
{
    if (!OnUserInterfaceThread()) return;
    SMessageBox box;
    box.text = QString::fromUtf8(Platform::kUnrecoverableText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.icon = EBoxIcon::Critical;
    GetUserInterface().MessageBox(box);
}

void UninstallCrashReporter()
{
    Platform::SetCrashReporter(nullptr);
    Platform::SetUnrecoverableNotice(nullptr);
}

void SetCrashReportUserInterface(bool userInterface)
{
    // The flag is kept twice: here for ReportCrash in this process, and in the crash handler for
    // the record, from which the reporter process learns it.
    g_userInterface = userInterface;
    Platform::SetCrashRecordUserInterface(userInterface);
}

void ReportCrash(const std::string& dumpPath, const std::string& activity, const std::string& exceptionCode,
                 const void* address)
{
    const BugReportSectionCollector collect = Collector();
    QApplication* app = GuiApplication();
    if (g_userInterface && app) {
        // The lambda runs later on the application's thread, after this function has returned. Its
        // capture by value copies the strings behind the reference parameters; capturing by
        // reference would leave them dangling. The queued connection defers the call even when the
        // caller is already on that thread.
        QMetaObject::invokeMethod(
            app,
            [=] {
                CBugReport report(collect(ReadScreenFacts()));
                report.SetCrashData(activity, dumpPath, exceptionCode, address);
                ShowCrashReport(report);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!MaySendSilently()) return;
    CBugReport report(collect(SScreenFacts{}));
    report.SetCrashData(activity, dumpPath, exceptionCode, address);
    SendSilently(report);
}

int RunCrashReportProgram(const std::filesystem::path& path)
{
    SCrashRecord record;
    if (!ReadCrashRecord(path, record)) return 1;
    const bool windows = record.userInterface && GuiApplication();
    // A report the user has not agreed to send silently counts as success, so the result is 0 and
    // not the 1 of an unreadable record.
    if (!windows && !MaySendSilently()) return 0;
    SBugReportSections sections;
    // The versions come from the modules listed in the record, since this process has loaded its
    // own set. Each section is built twice, as text and as XML.
    GetVersionInformation(record.modules, sections.versionText, false, false);
    GetVersionInformation(record.modules, sections.versionXml, true, false);
    const SScreenFacts screen = windows ? ReadScreenFacts() : SScreenFacts{};
    GetSystemInformation(sections.systemText, false, screen);
    GetSystemInformation(sections.systemXml, true, screen);
    CBugReport report(std::move(sections));
    // The address belongs to the memory of the crashed process. It is carried as a pointer only
    // for its number and must not be dereferenced here.
    report.SetCrashData(record.activity, path.string(), record.exceptionCode, reinterpret_cast<const void*>(record.ip));
    if (windows) ShowCrashReport(report);
    else SendSilently(report);
    return 0;
}
