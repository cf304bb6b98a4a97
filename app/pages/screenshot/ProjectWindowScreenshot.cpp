// A project window of each family (lens wizard, mosaic, panorama, batch cropping) in the main
// window, its run page in front with the hint of the focused control, and the options and lens
// pages of a one-row and of a several-row panorama: project_window_shot SHOT-FOLDER. Run under a display server (the tests use Xvfb).
// Exit status 0 when every screenshot is saved.
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/PropPanorama.h"
#include "app/pages/PropPanoramaLens.h"
#include "app/pages/PropRunAndFinalize.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QComboBox>
#include <QMdiArea>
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
    // These families are registered before the loops below create projects of their types.
    Vantor::RegisterBatchCroppingProjectType();
    Vantor::RegisterLensWizardProjectTypes();
    Vantor::RegisterMosaicStitchingProjectType();
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CRecordingUserInterface ui;
    // While the scope lasts, messages and dialogs go to the recorder, so the run does not wait for
    // a user.
    CUserInterfaceScope scope(ui);
    InstallProjectPages();
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 760, 600);
    CDesktopDocuments documents(application);
    documents.InitDocTemplates();
    documents.SetMainFrame(&frame);
    frame.ShowMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;
    QApplication::setActiveWindow(&frame);

    // One run page picture: the project type to create, the file name and the control to focus.
    struct SShot {
        uint32_t type;
        const char* name;
        int focus; // the control whose hint shows
    };
    const SShot shots[] = {
        {Vantor::PT_LENS_WIZARD_1_ROW_2_IMAGES, "project-window-lens-wizard.png", kControlMakeLens},
        {Vantor::PT_MOSAIC_STITCHING, "project-window-mosaic.png", kControlPreviewSize},
        {Vantor::PT_PANORAMA_STITCHING_1_ROW, "project-window-panorama.png", kControlFullRun},
        {Vantor::PT_BATCH_CROPPING, "project-window-batch-cropping.png", kControlPreviewRun},
    };
    bool saved = true;
    for (const SShot& shot : shots) {
        // Clears the flag of the project from the previous round. At first there is none, the cast
        // yields null and nothing happens. Unlike the panorama loop below, this one does not close
        // the old project.
        if (auto* open = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())) open->SetModifiedFlag(false);
        // The lambda refers to the loop's current entry, so each round creates the type listed
        // there.
        documents.OnNewProject([&] { return shot.type; });
        auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
        auto* view = document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
        if (!view || !view->GetSheet()) return 1;
        QTabWidget* sheet = view->GetSheet();
        // The run page is the last tab. Counting from the end finds it in each family, however
        // many pages come before it.
        sheet->setCurrentIndex(sheet->count() - 1);
        if (shot.type == Vantor::PT_MOSAIC_STITCHING)
            if (auto* combo = FindControlAs<QComboBox>(sheet->currentWidget(), kControlPreviewSize)) {
                // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
                // user. The signal is therefore emitted by hand, so that a handler connected to it
                // acts as if the fixed width had been picked.
                combo->setCurrentIndex(Vantor::kPreviewFixedWidth);
                emit combo->activated(Vantor::kPreviewFixedWidth);
            }
        // The focus is set after the combo box was changed, immediately before the picture, so
        // that the hint shown is that of the listed control.
        if (QWidget* control = FindControl(sheet->currentWidget(), shot.focus)) control->setFocus();
        saved = Testing::SaveWindow(frame, folder / shot.name, 150) && saved;
    }

    // The panorama pages: two stock lenses, a one-row panorama of three images and a two-row one of
    // four (its main row shown).
    std::filesystem::create_directories(application.GetStockLensFolder(nullptr));
    // The lenses are saved once, before the loop, so they are there for all the panorama pictures.
    // They are saved without a project, matching the folder that was created for a null project
    // just above.
    for (const char* name : {"Standard zoom at 18 mm", "Wide angle"}) {
        Vantor::CLens lens;
        lens.SetName(name);
        lens.SetDescription(std::string(name) + ", measured with the lens wizard");
        Vantor::CError report;
        // A failed save is printed and the run goes on; the lens is then missing from the list in
        // the pictures.
        if (!application.SaveStockLens(lens, nullptr, report)) std::printf("%s\n", report.GetErrorText());
    }
    // One panorama picture. The images are spread over the given number of rows, flagMode goes to
    // SetNumberOfFlagsToUse, and page is the tab index.
    struct SPanoramaShot {
        uint32_t type;
        int images, rows;
        uint32_t flagMode;
        int page;
        int focus;
        const char* name;
    };
    // Both rows values must be at least 1, because the column count below divides by them.
    const SPanoramaShot panoramaShots[] = {
        {Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 1, 3, 2, kControlFirstTilt, "panorama-options.png"},
        {Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 1, 1, 3, kControlLensList, "panorama-lens.png"},
        {Vantor::PT_PANORAMA_STITCHING_1_ROW, 2, 1, 8, 3, 0, "panorama-lens-estimated.png"},
        {Vantor::PT_PANORAMA_STITCHING_N_ROWS, 4, 2, 0, 2, kControlFlagsAutomatic, "panorama-rows-options.png"},
        {Vantor::PT_PANORAMA_STITCHING_N_ROWS, 4, 2, 0, 3, kControlMainRow, "panorama-rows-lens.png"},
    };
    for (const SPanoramaShot& shot : panoramaShots) {
        if (auto* open = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())) open->SetModifiedFlag(false);
        // In the first round this closes the batch cropping project, the last one the loop above
        // created.
        frame.CloseProject(); // the new window gets a project of its own
        documents.OnNewProject([&] { return shot.type; });
        auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
        auto* view = document ? dynamic_cast<CProjectView*>(document->GetView()) : nullptr;
        auto* project = document ? dynamic_cast<Vantor::CProject*>(document->GetProject()) : nullptr;
        if (!view || !project) return 1;
        std::vector<Vantor::CImageListEntry> entries;
        // Division rounded up, so that a last row may be partly filled: 3 images in 1 row give 3 /
        // 1 = 3 columns, 4 images in 2 rows give 5 / 2 = 2. Five images in 2 rows would give 6 / 2
        // = 3.
        const int columns = (shot.images + shot.rows - 1) / shot.rows;
        // A panorama of one row numbers its images simply; with more rows each image needs a row
        // and a column.
        const auto kind = shot.rows > 1 ? Vantor::EImageNumberKind::RowColumn : Vantor::EImageNumberKind::Number;
        // Fills the rows from left to right. With 2 columns, i = 3 gives row 1, column 1; in a
        // single row the quotient stays 0 and the remainder counts 0, 1, 2.
        for (int i = 0; i < shot.images; ++i)
            entries.emplace_back("/photos/view" + std::to_string(i + 1) + ".jpg",
                                 Vantor::CImageNumber(kind, uint32_t(i / columns), uint32_t(i % columns)),
                                 Vantor::kNoImageSerial);
        Vantor::CError report;
        project->SetImages(entries, report);
        project->SetNumberOfFlagsToUse(shot.flagMode);
        // The first image position and the tilt of 12.5 are set for every picture, whichever page
        // it shows.
        project->SetOverwriteFirstImagePosition(true);
        project->SetProjectTilt(12.5);
        // The project was changed directly, past its pages; rebuilding them brings in the images
        // and settings. Tab and focus are set afterwards, on the sheet as it then is.
        view->RebuildPages();
        QTabWidget* sheet = view->GetSheet();
        sheet->setCurrentIndex(shot.page);
        if (QWidget* control = FindControl(sheet->currentWidget(), shot.focus)) control->setFocus();
        // The prefix makes "panorama-lens.png" into "project-window-panorama-lens.png". The names
        // in the first table already carry it.
        saved = Testing::SaveWindow(frame, folder / (std::string("project-window-") + shot.name), 150) && saved;
    }
    if (auto* open = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument())) open->SetModifiedFlag(false);
    frame.DestroyWindow();
    // Background threads end before the return, while the local objects of main are still alive.
    application.StopBackgroundThreads();
    // A single failed picture in either loop is enough for status 1, as saved does not become true
    // again.
    return saved ? 0 : 1;
}
