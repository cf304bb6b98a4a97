// The overview page of the example row before and after a run was scheduled through the main
// window's Schedule command (with the date-and-time dialog as it opens), and the overview and
// cropping pages of a batch cropping project, the latter with a usable and an unusable suffix:
// overview_pages_shot SOURCE-FOLDER SHOT-FOLDER. Run under a display server (the tests use Xvfb).
// Exit status 0 when every screenshot is saved.
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/desktop/ScheduleDialog.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/dialogs/DlgMinute.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/PropOptCrop.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

CProjectView* ActiveView(CMainFrame& frame)
{
    auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    return document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
}

void Forget(CMainFrame& frame)
{
    if (auto* open = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())) open->SetModifiedFlag(false);
}

} // namespace

int main(int argc, char** argv)
{
    const CScreenshotProgram program(argc, argv, 2, "SOURCE-FOLDER SHOT-FOLDER");
    if (!program.IsReady()) return 2;
    const std::filesystem::path& source = program.Folder(0);
    const std::filesystem::path& folder = program.Shots();

    InstallScreenshotFileServices();
    Vantor::RegisterBatchCroppingProjectType();
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    InstallProjectPages();
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 760, 640);
    CScheduleDialog schedule(&frame);
    frame.SetScheduleDialog(&schedule);
    CDesktopDocuments documents(application);
    documents.InitDocTemplates();
    documents.SetMainFrame(&frame);
    const std::filesystem::path example = source / "examples" / "path-row" / "path-row.xqv";
    if (!documents.OpenDocumentFile(example.string())) {
        std::fprintf(stderr, "the example project did not open\n");
        return 1;
    }
    frame.ShowMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;
    QApplication::setActiveWindow(&frame);
    CProjectView* view = ActiveView(frame);
    if (!view || !view->GetSheet()) return 1;
    view->GetSheet()->setCurrentIndex(0);
    bool saved = Testing::SaveWindow(frame, folder / "overview-page.png", 150);

    // Schedule the run: the dialog as it opens (a minute typed), then OK.
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return int(QDialog::Rejected);
        if (auto* minute = FindControlAs<QLineEdit>(&dialog, MinuteControl::kMinute)) {
            minute->setFocus();
            minute->setText(QStringLiteral("45"));
            minute->selectAll();
        }
        saved = Testing::SaveWindow(dialog, folder / "schedule-dialog.png", 150) && saved;
        FindControlAs<QAbstractButton>(&dialog, 1)->click();
        return dialog.result();
    });
    frame.Router().Execute(Command::kSchedule);
    if (!ui.Texts().empty()) std::fprintf(stderr, "%s\n", ui.Texts().back().toUtf8().constData());
    saved = Testing::SaveWindow(frame, folder / "overview-page-scheduled.png", 150) && saved;

    // A batch cropping project on its cropping page, the suffix focused (its hint shown).
    Forget(frame);
    documents.OnNewProject([] { return int(Vantor::PT_BATCH_CROPPING); });
    view = ActiveView(frame);
    auto* project = view ? dynamic_cast<Vantor::CProject*>(
                               dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())->GetProject())
                         : nullptr;
    if (!project) return 1;
    project->SetOutputFolder("/home/user/Pictures/cropped");
    project->SetFileSuffix("_cropped");
    project->SetLockFlags(true);
    view->RebuildPages();
    if (auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument()))
        document->GetChildFrame()->GetWindow()->setGeometry(0, 0, 560, 540);
    saved = Testing::SaveWindow(frame, folder / "overview-page-batch-cropping.png", 150) && saved;
    view->GetSheet()->setCurrentIndex(2);
    QWidget* page = view->GetSheet()->currentWidget();
    auto* suffix = FindControlAs<QLineEdit>(page, kControlFileSuffix);
    if (!suffix) return 1;
    suffix->setFocus();
    // The hint shows a moment after the focus.
    saved = Testing::SaveWindow(frame, folder / "cropping-page.png", 400) && saved;
    suffix->selectAll();
    QTest::keyClicks(suffix, QStringLiteral("_small/"));
    saved = Testing::SaveWindow(frame, folder / "cropping-page-bad-suffix.png", 150) && saved;

    Forget(frame);
    frame.DestroyWindow();
    application.StopBackgroundThreads();
    return saved ? 0 : 1;
}
