// Opens the example project examples/path-row in the main window, starts a full run from the tool
// bar's command, saves screenshots while it runs and after it ended, then saves the project under
// another name and reads the copy back: main_window_shot SOURCE-FOLDER SHOT-FOLDER.
// Run under a display server (the tests use Xvfb). Exit status 0 when the screenshots are saved.
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/MainFrame.h"
#include "app/dialogs/FileDialogAnswers.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ZebStatusBar.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/widgets/TextProgressCtrl.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// A progress pane shows a step of the stitching itself (the pictures' loading came before).
bool StitchingShown(CZebStatusBar& bar)
{
    for (int pane = 1; pane <= CZebStatusBar::kPaneCount; ++pane)
        if (const CTextProgressCtrl* control = bar.GetPaneControl(pane);
            control && bar.GetPaneKind(pane) == CZebStatusBar::kProgressPane && !control->GetText().isEmpty() &&
            !control->GetText().startsWith(QStringLiteral("Loading")) && control->GetPos() > 0.2)
            return true;
    return false;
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
    // The end-of-run box is recorded, not shown: nobody is there to press OK.
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 980, 640);
    CDesktopDocuments documents(application);
    documents.InitDocTemplates();
    documents.SetMainFrame(&frame);
    CCommandTarget applicationCommands;
    documents.MapCommands(applicationCommands);
    frame.SetApplicationTarget(&applicationCommands);
    const std::filesystem::path example = source / "examples" / "path-row" / "path-row.xqv";
    if (!documents.OpenDocumentFile(example.string())) {
        std::fprintf(stderr, "the example project did not open\n");
        return 1;
    }
    frame.ShowMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;

    frame.Commands().Action(32806)->trigger();
    const bool running = QTest::qWaitFor([&] { return StitchingShown(*frame.StatusBar()); }, 60000);
    bool saved = running && Testing::SaveWindow(frame, folder / "main-window-run.png");
    const bool ended = QTest::qWaitFor([&] { return !frame.IsStopAvailable(); }, 120000);
    QTest::qWait(100);
    saved = ended && Testing::SaveWindow(frame, folder / "main-window-after-run.png") && saved;
    const bool reported = !ui.records.empty() && ui.records.back().box.text == LoadResourceString(kMessageRunDone);
    if (!reported) std::fprintf(stderr, "the run did not report success\n");

    // Save As writes a copy that reads back as the project.
    const std::filesystem::path copy = folder / "path-row-copy.xqv";
    ui.dialogAnswers = {ChooseFile(QString::fromStdString(copy.string()))};
    frame.Router().Execute(kCommandFileSaveAs);
    Vantor::CError report;
    const Vantor::CSmartPtr<Vantor::IProject> reread = application.OpenProject(copy.string(), report);
    const auto* base = dynamic_cast<const Vantor::CProject*>(reread.Get());
    const bool copied = base && base->GetImageCount() == 4 && !report.HasErrors();
    if (!copied) std::fprintf(stderr, "the saved copy did not read back: %s\n", report.GetErrorText());

    // The File menu as it opens, with the recent files.
    QMenu* fileMenu = frame.menuBar()->actions().value(0) ? frame.menuBar()->actions().value(0)->menu() : nullptr;
    bool menuShot = false;
    if (fileMenu) {
        fileMenu->popup(frame.mapToGlobal(QPoint(0, frame.menuBar()->height())));
        menuShot = QTest::qWaitForWindowExposed(fileMenu) && Testing::SaveWindow(*fileMenu, folder / "file-menu.png");
        fileMenu->hide();
    }
    if (!menuShot) std::fprintf(stderr, "the File menu was not shown\n");
    frame.DestroyWindow();
    application.StopBackgroundThreads();
    return saved && reported && copied && menuShot ? 0 : 1;
}
