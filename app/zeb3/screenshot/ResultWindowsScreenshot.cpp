// The desktop application as the program makes it, with the project window's pages, on the example
// project examples/path-row with flags at the junctions: a full run from the tool bar's command ends
// in the result window, the four source images open in windows of their own, then the first group
// is shown, then all images with the result window arranged side by side; a screenshot of the main
// window after each step: result_windows_shot SOURCE-FOLDER SHOT-FOLDER.
// Run under a display server (the tests use Xvfb). Exit status 0 when the screenshots are saved.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/zeb3/screenshot/ExampleDesktop.h"
#include "app/pages/ProjectPages.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int kFullRun = 32806;
constexpr int kFirstGroup = 32804;
constexpr int kShowAllImages = 32809;
constexpr int kArrangeImageWindows = 32781;

// Waits until every image window has drawn the tiles it queued, then saves the window.
bool Save(CMainFrame& frame, const std::filesystem::path& file)
{
    for (IImageWindow* window : frame.GetImageDocs())
        if (CBitmapViewer* viewer = window->GetViewer())
            if (!QTest::qWaitFor([&] { return viewer->GetPendingTiles().empty(); }, 10000))
                std::fprintf(stderr, "tiles still pending\n");
    return Testing::SaveWindow(frame, file, 150);
}

// The image windows' titles, geometry, zoom and markers on standard output.
void Describe(CMainFrame& frame)
{
    for (IImageWindow* window : frame.GetImageDocs()) {
        const QMdiSubWindow* child = window->GetFrameWindow();
        const auto* document = dynamic_cast<CImageDoc*>(window);
        const CImageView* view = document ? document->GetFirstView() : nullptr;
        const QRect place = child ? child->geometry() : QRect();
        std::printf("  \"%s\" at %d,%d %dx%d%s zoom %.3f, %d markers\n",
                    child ? child->windowTitle().toUtf8().constData() : "?", place.x(), place.y(), place.width(),
                    place.height(), child && child->isVisible() ? "" : " (hidden)", view ? view->GetZoom() : 0.0,
                    view ? int(view->GetMarkers().size()) : 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const CScreenshotProgram program(argc, argv, 2, "SOURCE-FOLDER SHOT-FOLDER");
    if (!program.IsReady()) return 2;
    const std::filesystem::path& source = program.Folder(0);
    const std::filesystem::path& folder = program.Shots();

    InstallScreenshotFileServices();
    Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
    InstallProjectPages();
    // The end-of-run box is recorded, not shown: nobody is there to press OK.
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    bool ok = false;
    {
        CDesktopApplication application(true);
        CMainFrame* shown = ShowExampleDesktop(application, source);
        if (!shown) return 1;
        CMainFrame& frame = *shown;
        auto* project = dynamic_cast<Vantor::CProject*>(frame.GetActiveProject());
        if (!project || project->GetImageCount() != 4) {
            std::fprintf(stderr, "the example project is not the active project\n");
            return 1;
        }
        // Three flags at each junction between neighbours, as the project's check adds them.
        project->SetNumberOfFlagsToUse(3);
        project->CheckFlagsNoReport(Vantor::kCheckFlagsDefault);

        frame.Commands().Action(kFullRun)->trigger();
        const bool ended = QTest::qWaitFor([&] { return !frame.IsStopAvailable(); }, 120000);
        const bool result = ended && frame.GetImageDocCount() == 1;
        if (!result) {
            std::fprintf(stderr, "the run did not end in its result window (%s, %d windows)\n",
                         ended ? "ended" : "still running", frame.GetImageDocCount());
            for (const QString& text : ui.Texts()) std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        }
        ok = result && Save(frame, folder / "result-window.png");
        Describe(frame);

        for (int32_t i = 0; i < 4; ++i)
            if (!frame.OpenImageWindowByIndex(i, kImageWindowMakeCurrent, nullptr, nullptr)) {
                std::fprintf(stderr, "image %d did not open\n", i + 1);
                ok = false;
            }
        ok = Save(frame, folder / "source-windows.png") && ok;
        Describe(frame);
        frame.Router().Execute(kFirstGroup);
        ok = Save(frame, folder / "first-group.png") && ok;
        Describe(frame);
        // Every image again with the result window, arranged side by side.
        frame.Router().Execute(kShowAllImages);
        frame.RestoreAndActivateImageWindow(Vantor::kPreviewImageSerial);
        frame.Router().Execute(kArrangeImageWindows);
        ok = Save(frame, folder / "arranged.png") && ok;
        Describe(frame);
        ok = ok && frame.GetImageDocCount() == 5;
    }
    engine.StopBackgroundThreads();
    return ok ? 0 : 1;
}
