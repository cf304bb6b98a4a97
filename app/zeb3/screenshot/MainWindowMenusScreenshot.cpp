// Shows the main window of the desktop application as the program makes it (the project window's
// pages included) with each menu open as a user sees it, first without a project, then with the example project
// examples/path-row open: main_window_menus_shot SOURCE-FOLDER SHOT-FOLDER.
// Run under a display server (the tests use Xvfb). Exit status 0 when the screenshots are saved.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/pages/ProjectPages.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Opens each menu of the bar in turn and saves the screen around the window and the open menu.
bool SaveMenus(CMainFrame& frame, const std::filesystem::path& folder, const std::string& prefix)
{
    QMenuBar* bar = frame.menuBar();
    bool saved = true;
    int index = 0;
    for (QAction* action : bar->actions()) {
        QMenu* menu = action->menu();
        if (!menu) continue;
        ++index;
        menu->popup(bar->mapToGlobal(bar->actionGeometry(action).bottomLeft()));
        if (!QTest::qWaitForWindowExposed(menu)) {
            std::fprintf(stderr, "menu %d was not shown\n", index);
            saved = false;
            continue;
        }
        const QRect area = frame.frameGeometry().united(menu->geometry());
        const bool ok = Testing::SaveScreen(folder / (prefix + std::to_string(index) + ".png"), area, 150);
        saved = saved && ok;
        menu->hide();
    }
    return saved && index > 0;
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
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    InstallProjectPages();
    bool saved = false;
    {
        CDesktopApplication application(true);
        application.SetBusHandOver(false);
        application.InitDocTemplates();
        Vantor::CError report;
        if (!application.CreateMainFrame(report)) {
            std::fprintf(stderr, "%s\n", report.GetErrorText());
            return 1;
        }
        CMainFrame& frame = *application.GetMainFrame();
        frame.setGeometry(20, 30, 900, 640);
        frame.ShowMainWindow();
        if (!QTest::qWaitForWindowExposed(&frame)) return 1;
        QApplication::setActiveWindow(&frame);
        saved = SaveMenus(frame, folder, "main-window-menu-no-project-");

        const std::filesystem::path example = source / "examples" / "path-row" / "path-row.xqv";
        if (!application.OpenDocumentFile(example.string())) {
            std::fprintf(stderr, "the example project did not open\n");
            return 1;
        }
        QTest::qWait(200);
        saved = SaveMenus(frame, folder, "main-window-menu-project-") && saved;
        if (auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument()))
            document->SetModifiedFlag(false);
    }
    engine.StopBackgroundThreads();
    return saved ? 0 : 1;
}
