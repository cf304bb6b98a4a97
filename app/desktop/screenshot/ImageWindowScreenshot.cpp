// Opens the example project examples/path-row and shows its first images in image windows with
// their flags as markers, side by side and one at 2:1 around a marker, then saves screenshots of
// the main window and of an image window's context menu: image_window_shot SOURCE-FOLDER
// SHOT-FOLDER. Run under a display server (the tests use Xvfb). Exit status 0 when the screenshots
// are saved.
#include "FrameFakes.h"

#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/Application.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

// Waits until the viewer has drawn every tile it queued.
bool WaitForTiles(CBitmapViewer& viewer)
{
    return QTest::qWaitFor([&] { return viewer.GetPendingTiles().empty(); }, 10000);
}

} // namespace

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
    CMainFrame frame;
    if (!frame.Create()) return 1;
    // The frame's window management stands in: an image window is active.
    FrameTesting::CFakeImageWindows imageWindows;
    imageWindows.imageWindowActive = true;
    frame.SetImageWindows(&imageWindows);
    frame.setGeometry(20, 30, 1000, 700);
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
    auto* project = dynamic_cast<Vantor::CProject*>(frame.GetActiveProject());
    if (!project || project->GetImageCount() < 2) return 1;
    // Three flags at each junction between neighbours, as the project's check adds them.
    project->SetNumberOfFlagsToUse(3);
    project->CheckFlagsNoReport(Vantor::kCheckFlagsDefault);

    CDocTemplate* imageTemplate = documents.FindDocTemplate(kTemplateImage);
    if (!imageTemplate) return 1;
    const ImageWindowFactory factory = MakeImageWindowFactory(*imageTemplate);
    const QRect places[] = {{430, 0, 540, 300}, {430, 300, 540, 300}};
    std::vector<CImageDoc*> windows;
    for (int i = 0; i < 2; ++i) {
        auto* document = dynamic_cast<CImageDoc*>(factory());
        if (!document) return 1;
        document->SetImage(project->GetImage(i), false, false);
        Vantor::CProgressNotifier notifier(nullptr, nullptr, "");
        Vantor::CError errors;
        if (!document->ShowInWindow(notifier, errors, &places[i])) {
            std::fprintf(stderr, "image %d did not show: %s\n", i + 1, errors.GetErrorText());
            return 1;
        }
        windows.push_back(document);
    }
    const int markers = int(windows[0]->GetFirstView()->GetMarkers().size());
    std::printf("%d markers in the first window\n", markers);
    bool ok = markers > 0;
    for (CImageDoc* document : windows) ok = WaitForTiles(*document->GetFirstView()) && ok;
    ok = Testing::SaveWindow(frame, folder / "image-windows.png", 100) && ok;

    // The second window at 2:1 around its first marker.
    CImageView* view = windows[1]->GetFirstView();
    view->SetZoom(2.0, false);
    view->CenterOnMarker(0);
    ok = WaitForTiles(*view) && ok;
    ok = Testing::SaveWindow(*windows[1]->GetFrameWindow(), folder / "image-window-2x.png", 100) && ok;

    // Its context menu.
    bool menuShown = false;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100), view->mapToGlobal(QPoint(100, 100)));
    QTimer::singleShot(300, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuShown = Testing::SaveWindow(*menu, folder / "image-window-menu.png");
            menu->close();
        }
    });
    QApplication::sendEvent(view->viewport(), &event);
    if (!menuShown) std::fprintf(stderr, "the context menu did not show\n");
    ok = menuShown && ok;

    for (CImageDoc* document : windows) document->DestroyWindow();
    frame.DestroyWindow();
    application.StopBackgroundThreads();
    return ok ? 0 : 1;
}
