// Opens the example project examples/path-row with its images page in front, two of its images
// open in image windows (their thumbnails shown, the others with the placeholder) and two rows
// selected; then a copy of it whose last two photographs went missing, the third selected (its
// question on opening printed): images_page_shot SOURCE-FOLDER SHOT-FOLDER. Run under a display
// server (the tests use Xvfb). Exit status 0 when the screenshots are saved.
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/desktop/ProjectView.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/pages/ProjectPages.h"
#include "app/dialogs/ZebFileDialog.h"
#include "app/pages/PropImages.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    const CScreenshotProgram program(argc, argv, 2, "SOURCE-FOLDER SHOT-FOLDER");
    // Status 2 marks a start that was not ready; the failures further down return 1.
    if (!program.IsReady()) return 2;
    const std::filesystem::path& source = program.Folder(0);
    const std::filesystem::path& folder = program.Shots();

    InstallScreenshotFileServices();
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CRecordingUserInterface ui;
    // The recorder is declared before the scope that installs it, so it is destroyed after the
    // scope has ended. Until then it stands in for the user: it records texts and answers dialogs
    // from a queue.
    CUserInterfaceScope scope(ui);
    InstallProjectPages();
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 1000, 700);
    CDesktopDocuments documents(application);
    documents.InitDocTemplates();
    documents.SetMainFrame(&frame);
    // The image template can be found once InitDocTemplates has run; the window factory built on
    // it is needed by OpenImageWindowByIndex below.
    CDocTemplate* imageTemplate = documents.FindDocTemplate(kTemplateImage);
    if (!imageTemplate) return 1;
    frame.SetImageWindowFactory(MakeImageWindowFactory(*imageTemplate));
    const std::filesystem::path example = source / "examples" / "path-row" / "path-row.xqv";
    if (!documents.OpenDocumentFile(example.string())) {
        std::fprintf(stderr, "the example project did not open\n");
        return 1;
    }
    frame.ShowMainWindow();
    // A window appears asynchronously under a display server, so the program waits for its
    // exposure before it goes on to take pictures.
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;
    QApplication::setActiveWindow(&frame);

    auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    auto* view = document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
    if (!view || !view->GetSheet()) return 1;
    // Both image windows start at x = 560, where the 560 wide project window ends, and reach x =
    // 980. Stacked at y = 0 and y = 300, they together match its height of 600.
    const QRect places[] = {{560, 0, 420, 300}, {560, 300, 420, 300}};
    // Opens indexes 0 and 2, the first and third images; a failure message counts from one and so
    // names image 1 or 3.
    for (int i = 0; i < 2; ++i)
        if (!frame.OpenImageWindowByIndex(i * 2, 0, nullptr, &places[i])) {
            std::fprintf(stderr, "image %d did not open: %s\n", i * 2 + 1,
                         ui.Texts().empty() ? "" : ui.Texts().back().toUtf8().constData());
            return 1;
        }
    QMdiSubWindow* projectWindow = document->GetChildFrame()->GetWindow();
    projectWindow->setGeometry(0, 0, 560, 600);
    // The project window is made active again after the image windows were opened, so that it is
    // in front in the picture.
    frame.MdiArea()->setActiveSubWindow(projectWindow);
    QTabWidget* sheet = view->GetSheet();
    sheet->setCurrentIndex(1);
    // The cast also checks that the tab at index 1 really is the images page; if the order of the
    // pages changes, the program ends with status 1.
    auto* page = dynamic_cast<CPropImages*>(sheet->currentWidget());
    if (!page) return 1;
    // The refresh comes after the image windows were opened, so that the list shows the state they
    // brought about.
    view->RefreshPages(kHintImageList);
    // SelectRow adds to the selection: clearing first leaves exactly the rows 0 and 1 selected.
    page->GetList().clearSelection();
    page->GetList().SelectRow(0);
    page->GetList().SelectRow(1);

    bool saved = Testing::SaveWindow(frame, folder / "images-page.png", 300);
    // The first project stays open while the copy is opened, but no longer counts as changed.
    document->SetModifiedFlag(false);

    // The copy with two photographs gone: the question names both, the page marks them.
    const std::filesystem::path copy = folder / "missing-photographs";
    std::error_code error;
    // Clears away the copy left by an earlier run, since the copying below throws when a file
    // already exists. The error code overload keeps a failure here from throwing.
    std::filesystem::remove_all(copy, error);
    // Without copy options, the files directly in the example's folder are copied but not its
    // subfolders. The deletions that follow therefore touch the copy and leave the example whole.
    std::filesystem::copy(example.parent_path(), copy);
    std::filesystem::remove(copy / "view03.jpg");
    std::filesystem::remove(copy / "view04.jpg");
    // Empties the records so that the texts printed below come from opening the copy alone.
    ui.records.clear();
    if (!documents.OpenDocumentFile((copy / "path-row.xqv").string())) {
        std::fprintf(stderr, "the copy did not open\n");
        return 1;
    }
    for (const QString& text : ui.Texts()) std::printf("asked on opening: %s\n", text.toUtf8().constData());
    // Document, view and page are fetched anew, because the pointers held so far belong to the
    // first project.
    document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    view = document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
    if (!view || !view->GetSheet()) return 1;
    document->GetChildFrame()->GetWindow()->setGeometry(0, 0, 560, 600);
    view->GetSheet()->setCurrentIndex(1);
    page = dynamic_cast<CPropImages*>(view->GetSheet()->currentWidget());
    if (!page) return 1;
    page->GetList().clearSelection();
    // Row 2 is the third image, view03.jpg, one of the two files just removed.
    page->GetList().SelectRow(2);
    // SaveWindow stands on the left of && so that it runs even when an earlier picture failed.
    saved = Testing::SaveWindow(frame, folder / "images-page-missing.png", 300) && saved;

    // Locate File on the third image: the dialog as it opens, then the example's own photograph.
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        dialog.show();
        // This answer is queued before the click that opens the dialog, because the click returns
        // only when the dialog is done. The int casts give all returns of the lambda the same type
        // as dialog.result(), which its deduced return type requires.
        if (!QTest::qWaitForWindowExposed(&dialog)) return int(QDialog::Rejected);
        saved = Testing::SaveWindow(dialog, folder / "images-page-locate-dialog.png", 300) && saved;
        auto* files = dynamic_cast<CZebFileDialog*>(&dialog);
        if (!files) return int(QDialog::Rejected);
        // The path leads to the photograph in the example's folder, as the copy no longer has a
        // view03.jpg.
        files->SetFileNameText(QString::fromStdString((example.parent_path() / "view03.jpg").string()));
        files->ClickOk();
        return dialog.result();
    });
    QTest::mouseClick(FindControlAs<QPushButton>(page, kControlLocateImage), Qt::LeftButton);
    page->GetList().clearSelection();
    page->GetList().SelectRow(2);
    saved = Testing::SaveWindow(frame, folder / "images-page-located.png", 300) && saved;
    document->SetModifiedFlag(false);
    frame.DestroyWindow();
    // The threads are stopped while the frame, the documents and the recorder still exist; their
    // destructors run after the return.
    application.StopBackgroundThreads();
    return saved ? 0 : 1;
}
