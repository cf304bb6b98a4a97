// Shows the bug report dialog of a crash report with typed input, and the preview of the report,
// and saves a screenshot of each: bug_report_shot FOLDER (bug-report.png, bug-report-preview.png).
// Run under a display server (the tests use Xvfb). Exit status 0 when both are saved.
#include "app/services/BugReport.h"
#include "app/services/DlgBugReport.h"
#include "app/services/DlgReport.h"
#include "app/services/SystemInformationReport.h"
#include "platform/crash/CrashHandler.h"
#include "testing/Screenshots.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();
    Platform::SetCrashRecordFolder(folder / "records");
    std::filesystem::create_directories(folder / "records");
    const std::filesystem::path record = folder / "records/DMP-1-1.txt";
    std::ofstream(record) << "activity: SaveImage\n";

    SBugReportSections sections;
    sections.stateText = "languageCode: en\r\nmustQuit: no\r\ncouldUseGUI: yes\r\n";
    sections.versionText = "Filename: /usr/lib/quilvant/zeb3\r\nVersion: 3.5.0.37164\r\n";
    GetSystemInformation(sections.systemText, false, SScreenFacts{1024, 768});
    CBugReport report(sections);
    report.SetCrashData("SaveImage", record.string(), "ACCESS_VIOLATION", reinterpret_cast<const void*>(0x401a2c));

    CDlgBugReport dialog(report);
    qobject_cast<QLineEdit*>(dialog.Control(BugReportControl::kFullName))->setText("Ann Example");
    qobject_cast<QLineEdit*>(dialog.Control(BugReportControl::kEmail))->setText("ann@example.org");
    qobject_cast<QPlainTextEdit*>(dialog.Control(BugReportControl::kDescription))
        ->setPlainText("The program stopped while the panorama was being saved as TIFF.");
    const bool first = Testing::ShootWindow(dialog, folder / "bug-report.png", {.activate = false});

    qobject_cast<QPushButton*>(dialog.Control(BugReportControl::kPreview))->click();
    CDlgReport* preview = dialog.findChild<CDlgReport*>();
    if (!preview || !QTest::qWaitForWindowExposed(preview)) return 1;
    const bool second = Testing::SaveWindow(*preview, folder / "bug-report-preview.png", 200);
    return first && second ? 0 : 1;
}
