// Shows the file dialogs of the program on a folder of example photographs and saves a
// screenshot of each: file_dialogs_shot SOURCE FOLDER (SOURCE the repository, FOLDER the output).
// Run under a display server (the tests use Xvfb). Exit status 0 when every screenshot is saved.
#include "app/dialogs/FileSaveProjectDialog.h"
#include "app/dialogs/OpenImagesDialog.h"
#include "app/dialogs/ResultingImageFolderDialog.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Screenshots.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileSystemModel>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Shows the dialog with its folder listed and saves it as the file.
bool Shoot(CZebFileDialog& dialog, const fs::path& file)
{
    // The window is placed but not activated. If it cannot be shown, the function returns at once:
    // nothing is saved and the caller counts a failure.
    if (!Testing::ShowWindow(dialog, {.place = {40, 30}, .activate = false})) return false;
    const QModelIndex root = dialog.GetFileView()->rootIndex();
    // QFileSystemModel lists a folder in the background, so its rows arrive while qWaitFor runs
    // the event loop. After 5 seconds without rows the message is printed and the picture is taken
    // all the same, so a late listing alone does not change the exit status.
    if (!QTest::qWaitFor([&] { return dialog.IsFolderLoaded() && dialog.GetFileModel()->rowCount(root) > 0; }, 5000))
        std::fprintf(stderr, "the folder was not listed in time\n");
    // The result is kept until after hide(), so the dialog leaves the screen whether or not the
    // file could be written.
    const bool saved = Testing::SaveWindow(dialog, file, 300);
    dialog.hide();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 2, "SOURCE FOLDER");
    // Status 2 sets a start that is not ready apart from status 1, which stands for a failed
    // screenshot or project.
    if (!start.IsReady()) return 2;
    const fs::path examples = start.Argument(0) / "examples" / "path-row";
    const fs::path& folder = start.Shots();
    const fs::path photos = folder / "home" / "Trip to the coast";
    // create_directories also makes the missing parents, here the photos folder that the copies
    // below need, and accepts folders that exist, so a run can be repeated in the same FOLDER.
    fs::create_directories(photos / "Raw files");
    fs::create_directories(photos / "Évora");
    for (const char* name : {"view01.jpg", "view02.jpg", "view03.jpg", "view04.jpg"}) {
        // With an error code passed, copy_file does not throw on a missing or unreadable example.
        // The code is not looked at, so the run goes on without that photograph.
        std::error_code error;
        fs::copy_file(examples / name, photos / name, fs::copy_options::overwrite_existing, error);
    }
    // Each stream is a temporary that is closed at the end of its statement, so the files are
    // complete before a dialog lists the folder.
    for (const char* name : {"coast.xqv", "harbour.xqv", "coast-old.zeb"}) std::ofstream(photos / name) << "<project/>";
    Vantor::BitmapIO::InstallImageFileServices();
    Vantor::Documents::InstallDocumentFileServices();
    // The panorama types are registered before CreateProject is asked for one of them below.
    Vantor::RegisterPanoramaStitchingProjectTypes();

    bool saved = true;
    {
        CResultingImageFolderDialog dialog;
        dialog.OpenFolder(QString::fromStdString(photos.string()));
        // Shoot stands to the left of &&, so it runs even after an earlier failure, while one
        // failure keeps saved false to the end.
        saved = Shoot(dialog, folder / "dialog-resulting-image-folder.png") && saved;
    }
    {
        CFileSaveProjectDialog dialog(false);
        dialog.setWindowTitle(QStringLiteral("Save As"));
        // The filter text is a chain of label and pattern pairs split by bars and closed by a
        // double bar; here it holds three pairs.
        dialog.SetFilterText(QStringLiteral("Quilvant projects, plain (*.xqv)|*.xqv|Quilvant projects, scrambled "
                                            "(*.zeb)|*.zeb|All files (*)|*.*||"));
        dialog.SetFileName(QString::fromStdString((photos / "coast.xqv").string()));
        saved = Shoot(dialog, folder / "dialog-save-project.png") && saved;
    }
    {
        Vantor::CError report;
        Vantor::CApplication& application = Vantor::CApplication::GetInstance();
        // The smart pointer made has to outlive project, which is a plain pointer to the same
        // object and holds no reference.
        Vantor::CSmartPtr<Vantor::IProject> made = application.CreateProject(Vantor::PT_PANORAMA_STITCHING_N_ROWS, false, report);
        auto* project = dynamic_cast<Vantor::CProject*>(made.Get());
        // The cast gives null both when no project was created and when it is not a CProject.
        // Either way the program ends here with status 1, without the remaining dialogs.
        if (!project) return 1;
        std::vector<Vantor::CImageListEntry> entries;
        for (uint32_t i = 0; i < 4; ++i) {
            const std::string name = "view0" + std::to_string(i + 1) + ".jpg";
            // The four photographs form a grid of two by two: i = 0, 1, 2, 3 gives (0, 0), (0, 1),
            // (1, 0), (1, 1) for view01 to view04.
            entries.emplace_back((photos / name).string(), Vantor::CImageNumber(i / 2, i % 2), Vantor::kNoImageSerial);
        }
        project->SetImages(entries, report);
        COpenImagesDialog dialog(*project, QString(), CZebFileDialog::kAllowMultiSelect,
                                 QStringLiteral("All images (*.jpg;*.tif)|*.jpg;*.tif|All files (*.*)|*.*||"));
        dialog.OpenFolder(QString::fromStdString(photos.string()));
        dialog.show();
        // The clicks below look the photographs up in the model, so the listing gets its time
        // first.
        if (!QTest::qWaitFor([&] { return dialog.IsFolderLoaded(); }, 5000)) std::fprintf(stderr, "no folder listed\n");
        // Rows count from zero, so this selects the second image of the list.
        if (auto* list = FindControlAs<QTableWidget>(&dialog, kControlImageList)) list->selectRow(1);
        // Two photographs clicked in each view, as a person picks them.
        const struct {
            CZebFileDialog::EViewStyle style;
            const char* file;
        } views[] = {{CZebFileDialog::EViewStyle::List, "dialog-open-images.png"},
                     {CZebFileDialog::EViewStyle::Icons, "dialog-open-images-icons.png"},
                     {CZebFileDialog::EViewStyle::Details, "dialog-open-images-details.png"}};
        for (const auto& view : views) {
            dialog.SetViewStyle(view.style);
            // Lets the event loop lay out the new view before item positions are read from it.
            QTest::qWait(100);
            QAbstractItemView* files = dialog.GetFileView();
            // A click with Ctrl toggles an item, so a selection left over from the previous style
            // would be switched off by the clicks below.
            files->clearSelection();
            for (const char* name : {"view03.jpg", "view04.jpg"}) {
                const QModelIndex index = dialog.GetFileModel()->index(QString::fromStdString((photos / name).string()));
                // The item has to be inside the viewport, or the click at its centre would miss
                // it.
                files->scrollTo(index);
                // visualRect is in viewport coordinates, which is why the viewport gets the click
                // and not the view. Ctrl keeps the first photograph selected when the second is
                // clicked.
                QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::ControlModifier, files->visualRect(index).center());
            }
            saved = Shoot(dialog, folder / view.file) && saved;
            // Shoot has hidden the dialog, and the next style needs it on screen again for its
            // clicks.
            dialog.show();
        }
    }
    for (const bool jpeg : {false, true}) {
        Vantor::CBitmapFileSaveArguments arguments;
        arguments.fileName = (photos / "coast-panorama.png").string();
        arguments.colourType = Vantor::kColourTypeTrueColour;
        // The first pass is the TIFF with sixteen bits, the second the JPEG without them.
        arguments.sixteenBits = !jpeg;
        arguments.quality = 200;
        arguments.width = 6000;
        arguments.height = 1500;
        CSaveImageAsDialog dialog(arguments, CZebFileDialog::kOverwritePrompt);
        const char* type = jpeg ? "jpg" : "tif";
        // The file name above ends in .png; the type is picked afterwards by the first pass as tif
        // and by the second as jpg.
        dialog.ChooseType([type](const Vantor::CBitmapFileFormat& format) { return format.MatchesName(type); });
        saved = Shoot(dialog, folder / (jpeg ? "dialog-save-image-as-jpeg.png" : "dialog-save-image-as-tiff.png")) && saved;
    }
    {
        // A scanned page's save, its type list open: only the types a page can be written in.
        Vantor::CBitmapFileSaveArguments arguments;
        arguments.colourType = Vantor::kColourTypeTrueColour;
        arguments.width = 2480;
        arguments.height = 3508;
        arguments.dialogOptions = Vantor::kSaveDialogLayersName | Vantor::kSaveDialogNoSixteenBits |
                                  Vantor::kSaveDialogNoAlpha | Vantor::kSaveDialogNoPackBitsOrLzw |
                                  Vantor::kSaveDialogRasterFormatsOnly;
        CSaveImageAsDialog dialog(arguments, CZebFileDialog::kOverwritePrompt);
        dialog.SetInitialFolder(QString::fromStdString(photos.string()));
        if (Testing::ShowWindow(dialog)) {
            // An open type list is a window of its own, so the whole screen is saved below instead
            // of the dialog's window as Shoot does.
            if (auto* types = FindControlAs<QComboBox>(&dialog, kControlTypeCombo)) types->showPopup();
            saved = Testing::SaveScreen(folder / "dialog-save-scanned-page-types.png", {}, 300) && saved;
        }
        dialog.hide();
    }
    return saved ? 0 : 1;
}
