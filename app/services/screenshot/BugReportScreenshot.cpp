// Shows the bug report dialog of a crash report with typed input, and the preview of the report,
// and saves a screenshot of each: bug_report_shot FOLDER (bug-report.png, bug-report-preview.png).
// Run under a display server (the tests use Xvfb). Exit status 0 when both are saved.
#include "app/services/BugReport.h"
#include "app/services/DlgBugReport.h"
#include "app/services/DlgReport.h"
#include "app/services/SystemInformationReport.h"
#include "platform/crash/CrashHandler.h"
#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

bool Save(QWidget& window, const std::filesystem::path& file)
{
    const bool saved = window.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Testing::MakePrivateRuntimeFolder();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bug_report_shot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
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
    dialog.move(20, 20);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
    QTest::qWait(200);
    const bool first = Save(dialog, folder / "bug-report.png");

    qobject_cast<QPushButton*>(dialog.Control(BugReportControl::kPreview))->click();
    CDlgReport* preview = dialog.findChild<CDlgReport*>();
    if (!preview || !QTest::qWaitForWindowExposed(preview)) return 1;
    QTest::qWait(200);
    const bool second = Save(*preview, folder / "bug-report-preview.png");
    return first && second ? 0 : 1;
}
