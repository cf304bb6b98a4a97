// Opens the example project examples/path-row with its images page in front, two of its images
// open in image windows (their thumbnails shown, the others with the placeholder) and two rows
// selected: images_page_shot SOURCE-FOLDER SHOT-FOLDER. Run under a display server (the tests use
// Xvfb). Exit status 0 when the screenshot is saved.
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/desktop/ProjectView.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/PropImages.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    const CScreenshotProgram program(argc, argv, 2, "SOURCE-FOLDER SHOT-FOLDER");
    if (!program.IsReady()) return 2;
    const std::filesystem::path& source = program.Folder(0);
    const std::filesystem::path& folder = program.Shots();

    InstallScreenshotFileServices();
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    InstallProjectPages();
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 1000, 700);
    CDesktopDocuments documents(application);
    documents.InitDocTemplates();
    documents.SetMainFrame(&frame);
    CDocTemplate* imageTemplate = documents.FindDocTemplate(kTemplateImage);
    if (!imageTemplate) return 1;
    frame.SetImageWindowFactory(MakeImageWindowFactory(*imageTemplate));
    const std::filesystem::path example = source / "examples" / "path-row" / "path-row.xqv";
    if (!documents.OpenDocumentFile(example.string())) {
        std::fprintf(stderr, "the example project did not open\n");
        return 1;
    }
    frame.ShowMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;
    QApplication::setActiveWindow(&frame);

    auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    auto* view = document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
    if (!view || !view->GetSheet()) return 1;
    const QRect places[] = {{560, 0, 420, 300}, {560, 300, 420, 300}};
    for (int i = 0; i < 2; ++i)
        if (!frame.OpenImageWindowByIndex(i * 2, 0, nullptr, &places[i])) {
            std::fprintf(stderr, "image %d did not open: %s\n", i * 2 + 1,
                         ui.Texts().empty() ? "" : ui.Texts().back().toUtf8().constData());
            return 1;
        }
    QMdiSubWindow* projectWindow = document->GetChildFrame()->GetWindow();
    projectWindow->setGeometry(0, 0, 560, 600);
    frame.MdiArea()->setActiveSubWindow(projectWindow);
    QTabWidget* sheet = view->GetSheet();
    sheet->setCurrentIndex(1);
    auto* page = dynamic_cast<CPropImages*>(sheet->currentWidget());
    if (!page) return 1;
    view->RefreshPages(kHintImageList);
    page->GetList().clearSelection();
    page->GetList().SelectRow(0);
    page->GetList().SelectRow(1);

    const bool saved = Testing::SaveWindow(frame, folder / "images-page.png", 300);
    document->SetModifiedFlag(false);
    frame.DestroyWindow();
    application.StopBackgroundThreads();
    return saved ? 0 : 1;
}
