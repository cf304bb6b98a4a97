// The mosaic's options and lens pages in a project window of a two-by-two mosaic: the options with
// the flags the neighbours share and with corner flags (rendering controls off), the lens page with
// two stock lenses and the correction lens on, and without stock lenses:
// mosaic_pages_shot SHOT-FOLDER. Run under a display server (the tests use Xvfb). Exit status 0
// when every screenshot is saved.
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/PropMosaic.h"
#include "app/pages/PropMosaicLens.h"
#include "app/pages/StandardPageDialogs.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"

#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    const CScreenshotProgram program(argc, argv, 1, "SHOT-FOLDER");
    if (!program.IsReady()) return 2;
    const std::filesystem::path& folder = program.Shots();

    InstallScreenshotFileServices();
    // The type has to be known to the application before OnNewProject is asked for a mosaic in the
    // loop below.
    Vantor::RegisterMosaicStitchingProjectType();
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    InstallProjectPages();
    InstallStandardPageDialogs();
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 760, 600);
    CDesktopDocuments documents(application);
    documents.InitDocTemplates();
    documents.SetMainFrame(&frame);
    frame.ShowMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;
    QApplication::setActiveWindow(&frame);

    // One screenshot: the project settings to apply, how many of the names in lensNames to save as
    // stock lenses, and the tab index to show.
    struct SShot {
        uint32_t flagMode;
        int lenses;
        bool correctionLens;
        int page;
        int focus; // the control whose hint shows
        const char* name;
    };
    // The row with stock lenses comes last. Nothing here deletes a saved lens, so in an earlier
    // place it would leave its lenses to the row that is to show none.
    const SShot shots[] = {
        {2, 0, false, 2, kControlMosaicFlags, "mosaic-options.png"},
        {101, 0, false, 2, kControlMosaicCornerFlags, "mosaic-options-corner-flags.png"},
        {0, 0, false, 3, kControlNewCorrectionLens, "mosaic-lens-none.png"},
        {0, 2, true, 3, kControlCorrectionLensList, "mosaic-lens.png"},
    };
    // An entry in shots may ask for at most as many lenses as there are names here, since its
    // count indexes this array unchecked.
    const char* const lensNames[] = {"Copy stand, 50 mm", "Scanner camera"};
    bool saved = true;
    for (const SShot& shot : shots) {
        // The flag is cleared before closing, so the old project has no unsaved change when it
        // goes. In the first round no project is open, the cast gives null and the step is
        // skipped.
        if (auto* open = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())) open->SetModifiedFlag(false);
        frame.CloseProject(); // the new window gets a project of its own
        // The callback supplies the project type that a user would otherwise choose.
        documents.OnNewProject([] { return Vantor::PT_MOSAIC_STITCHING; });
        auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
        auto* view = document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
        auto* project = document ? dynamic_cast<Vantor::CProject*>(document->GetProject()) : nullptr;
        if (!view || !project) return 1;
        for (int i = 0; i < shot.lenses; ++i) {
            Vantor::CLens lens;
            lens.SetName(lensNames[i]);
            lens.SetDescription(std::string(lensNames[i]) + ", measured on a page of graph paper");
            Vantor::CError report;
            // A lens that cannot be saved is reported but does not end the run or change the exit
            // status; the picture is taken without it.
            if (!application.SaveStockLens(lens, project, report)) std::printf("%s\n", report.GetErrorText());
        }
        std::vector<Vantor::CImageListEntry> entries;
        // Numbers the four images row by row in two columns: i = 0 to 3 gives (0,0), (0,1), (1,0)
        // and (1,1). So map3.jpg, with i = 2, is the first image of the second row.
        for (uint32_t i = 0; i < 4; ++i)
            entries.emplace_back("/photos/map" + std::to_string(i + 1) + ".jpg",
                                 Vantor::CImageNumber(Vantor::EImageNumberKind::RowColumn, i / 2, i % 2),
                                 Vantor::kNoImageSerial);
        Vantor::CError report;
        project->SetImages(entries, report);
        project->SetAlignImages(false);
        project->SetNumberOfFlagsToUse(shot.flagMode);
        project->SetUseCorrectionLens(shot.correctionLens);
        // The setters above change the project behind the pages' back, so the pages are rebuilt to
        // show the new values. The sheet, its tab and the focus are taken after that, as a rebuild
        // may replace the widgets.
        view->RebuildPages();
        QTabWidget* sheet = view->GetSheet();
        sheet->setCurrentIndex(shot.page);
        // The focus brings up the control's hint. A control that is not found leaves the focus
        // alone, and the picture is still taken.
        if (QWidget* control = FindControl(sheet->currentWidget(), shot.focus)) control->setFocus();
        // Saving comes first in the expression, so one failed picture does not keep the later ones
        // from being taken, yet still makes the exit status 1.
        saved = Testing::SaveWindow(frame, folder / (std::string("project-window-") + shot.name), 150) && saved;
    }
    // The loop clears the flag of the previous project at its start, so the project of the last
    // round is left to be cleared here, before the window is destroyed.
    if (auto* open = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())) open->SetModifiedFlag(false);
    frame.DestroyWindow();
    application.StopBackgroundThreads();
    return saved ? 0 : 1;
}
