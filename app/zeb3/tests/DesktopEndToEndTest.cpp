// The desktop as the program makes it, under a display server, used as a person would: File → New
// answered "panorama", "one row" in the real dialogs; the one-row example's photographs added from
// the images page through the real open-images dialog; their 40° lens made on the lens page in the
// real new-lens dialog; the run started from the run page's button;
// the result saved through Save Image As in the real dialog as TIFF, which matches the batch run of
// the same project. Then Crop Result on the example row's uncut result: a batch cropping project on
// the saved result, framed and run as the result's covered rectangle. Screenshots of the main window after the run,
// of the save dialog and of the crop go to QUILVANT_SCREENSHOTS_DIR.
#include "app/batch/BatchRun.h"
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/GuardedApplication.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/dialogs/FileDialogAnswers.h"
#include "app/dialogs/NewProjectType.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "app/dialogs/ZebFileDialog.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/PropPanorama.h"
#include "app/pages/PropPanoramaLens.h"
#include "app/pages/PropRunAndFinalize.h"
#include "app/pages/StandardPageDialogs.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/SamePicture.h"
#include "testing/TempFolder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using Testing::ReadBytes;
using Testing::SamePixels;

namespace fs = std::filesystem;

// The controls the test presses, by the ids the dialogs and pages give them.
constexpr int kButtonOk = 1;
constexpr int kPanoramaRow = 1048;          // the project kind's panorama button
constexpr int kOneRow = 1087;               // the panorama's first arrangement
constexpr int kImagesPageAdd = 1040;        // add on the images page
constexpr int kImagesDialogAdd = 1068;      // add the files selected in the dialog's view
constexpr int kImagesDialogOpenAdded = 1251;
constexpr int kImagesDialogOk = 32787;
const char* const kPhotographs[] = {"view01.jpg", "view02.jpg", "view03.jpg", "view04.jpg"};

// The program's application object on the display the test runs under, with the file services and
// project types installed as the program installs them.
class CDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Vantor::BitmapIO::InstallImageFileServices();
        Vantor::Documents::InstallDocumentFileServices();
        Vantor::RegisterBatchCroppingProjectType();
        Vantor::RegisterPanoramaStitchingProjectTypes();
        Vantor::RegisterLensWizardProjectTypes();
        Vantor::RegisterMosaicStitchingProjectType();
        const fs::path runtime = Testing::TestRoot() / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        m_app = std::make_unique<CGuardedApplication>(m_argc, m_argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
    }
    void TearDown() override
    {
        Vantor::CApplication::GetInstance().StopBackgroundThreads();
        m_app.reset();
    }

private:
    int m_argc = 1;
    char m_name[8] = "zeb3";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<CGuardedApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(new CDisplayEnvironment);

fs::path ShotFolder()
{
    const char* folder = std::getenv("QUILVANT_SCREENSHOTS_DIR");
    return folder && *folder ? fs::path(folder) : Testing::TestRoot() / "screenshots";
}

void SaveShot(QWidget& widget, const char* name)
{
    const fs::path folder = ShotFolder();
    fs::create_directories(folder);
    QTest::qWait(150); // the last paints
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string()), "PNG")) << name;
}

// A user who clicks the controls of the ids in the dialog, then its OK button.
CRecordingUserInterface::DialogAnswer ClickThenOk(std::vector<int> ids)
{
    return [ids](QDialog& dialog) {
        for (int id : ids) {
            auto* button = FindControlAs<QAbstractButton>(&dialog, id);
            EXPECT_NE(button, nullptr) << id;
            if (button) QTest::mouseClick(button, Qt::LeftButton);
        }
        auto* ok = FindControlAs<QAbstractButton>(&dialog, kButtonOk);
        EXPECT_NE(ok, nullptr) << dialog.metaObject()->className();
        if (ok) ok->click();
        return dialog.result();
    };
}

// A user of the open-images dialog who goes to the folder, selects the photographs, adds them with
// the add button, leaves them unopened and presses OK.
CRecordingUserInterface::DialogAnswer AddPhotographs(const fs::path& folder)
{
    return [folder](QDialog& shown) {
        auto* dialog = dynamic_cast<CZebFileDialog*>(&shown);
        EXPECT_NE(dialog, nullptr) << shown.metaObject()->className();
        if (!dialog) return int(QDialog::Rejected);
        dialog->OpenFolder(QString::fromStdString(folder.string()));
        dialog->open();
        // The JPEG type, as the photographs are.
        auto* types = FindControlAs<QComboBox>(dialog, kControlTypeCombo);
        EXPECT_NE(types, nullptr);
        if (types) types->setCurrentIndex(types->findText(QStringLiteral("JPEG"), Qt::MatchStartsWith));
        const auto listed = [&] {
            return dialog->IsFolderLoaded() &&
                   dialog->GetFileModel()->rowCount(dialog->GetFileView()->rootIndex()) >= int(std::size(kPhotographs));
        };
        EXPECT_TRUE(QTest::qWaitFor(listed, 5000));
        QCoreApplication::processEvents(); // the model sorts what it listed
        QStringList names;
        for (const char* name : kPhotographs) names << QString::fromLatin1(name);
        dialog->SelectInView(names);
        QTest::mouseClick(FindControlAs<QAbstractButton>(dialog, kImagesDialogAdd), Qt::LeftButton);
        if (auto* open = FindControlAs<QCheckBox>(dialog, kImagesDialogOpenAdded); open && open->isChecked())
            QTest::mouseClick(open, Qt::LeftButton);
        QTest::mouseClick(FindControlAs<QAbstractButton>(dialog, kImagesDialogOk), Qt::LeftButton);
        return dialog->result();
    };
}

// A user of the new-lens dialog who names the lens, types its field of view and presses OK.
CRecordingUserInterface::DialogAnswer TypeLens(const QString& name, const QString& fieldOfView)
{
    return [name, fieldOfView](QDialog& dialog) {
        for (const auto& [id, text] :
             {std::pair{LensAddControl::kName, name}, std::pair{LensAddControl::kFieldOfView, fieldOfView}}) {
            auto* edit = FindControlAs<QLineEdit>(&dialog, id);
            EXPECT_NE(edit, nullptr) << id;
            if (!edit) return int(QDialog::Rejected);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(FindControlAs<QAbstractButton>(&dialog, LensAddControl::kOk), Qt::LeftButton);
        return dialog.result();
    };
}

// The save dialog shown and photographed, then answered with the file name.
CRecordingUserInterface::DialogAnswer ShootThenSave(const fs::path& file)
{
    return [file](QDialog& dialog) {
        dialog.open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
        SaveShot(dialog, "desktop-save-image-as.png");
        return SaveImageAsFile(QString::fromStdString(file.string()))(dialog);
    };
}

// Shows the page of the sheet and clicks its button.
void ClickOnPage(QTabWidget& sheet, QWidget& page, int id)
{
    sheet.setCurrentWidget(&page);
    auto* button = FindControlAs<QAbstractButton>(&page, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible() && button->isEnabled(); }, 5000)) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

template <class T>
T* FindPage(const CProjectView& view)
{
    for (int i = 0; i < view.GetSheet()->count(); ++i)
        if (auto* page = dynamic_cast<T*>(view.GetSheet()->widget(i))) return page;
    return nullptr;
}

TEST(DesktopEndToEnd, ANewOneRowPanoramaRunFromItsPagesSavesTheBatchRunsTiff)
{
    Testing::CTempFolder folder;
    const fs::path example = Testing::SourceFolder() / "examples" / "path-row";
    for (const char* name : kPhotographs) fs::copy(example / name, folder / name);

    Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
    if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    auto application = std::make_unique<CDesktopApplication>(true);
    application->SetBusHandOver(false);
    application->SetNewProjectChooser(ChooseNewProjectType);
    InstallProjectPages();
    InstallStandardPageDialogs();
    application->InitDocTemplates();
    Vantor::CError report;
    ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
    CMainFrame& frame = *application->GetMainFrame();
    frame.setGeometry(0, 0, 1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 10000));

    // File → New: a panorama of one row.
    ui.dialogAnswers = {ClickThenOk({kPanoramaRow}), ClickThenOk({kOneRow})};
    QAction* fileNew = frame.Commands().Action(Command::kNewProject);
    ASSERT_NE(fileNew, nullptr);
    frame.Commands().UpdateAction(Command::kNewProject);
    ASSERT_TRUE(fileNew->isEnabled());
    fileNew->trigger();
    EXPECT_TRUE(ui.dialogAnswers.empty());
    auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    ASSERT_NE(document, nullptr);
    auto* project = dynamic_cast<Vantor::CProject*>(document->GetProject());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetProjectType(), Vantor::PT_PANORAMA_STITCHING_1_ROW);
    auto* view = dynamic_cast<CProjectView*>(document->GetView());
    ASSERT_NE(view, nullptr);
    QTabWidget& sheet = *view->GetSheet();
    EXPECT_NE(FindPage<CPropPanorama>(*view), nullptr);
    auto* lensPage = FindPage<CPropPanoramaLens>(*view);
    ASSERT_NE(lensPage, nullptr);
    auto* runPage = FindPage<CPropRunAndFinalize>(*view);
    ASSERT_NE(runPage, nullptr);
    EXPECT_EQ(sheet.indexOf(runPage), sheet.count() - 1);

    // The photographs, from the images page (the sheet's second page).
    ui.dialogAnswers = {AddPhotographs(folder.Path())};
    ASSERT_GE(sheet.count(), 2);
    ClickOnPage(sheet, *sheet.widget(1), kImagesPageAdd);
    EXPECT_TRUE(ui.dialogAnswers.empty());
    ASSERT_EQ(project->GetImageCount(), 4);
    EXPECT_TRUE(document->IsModified());

    // The photographs' lens, 40° wide, made on the lens page.
    ui.dialogAnswers = {TypeLens(QStringLiteral("Sample 40"), QStringLiteral("40"))};
    ClickOnPage(sheet, *lensPage, kControlNewLens);
    EXPECT_TRUE(ui.dialogAnswers.empty());
    ASSERT_NE(project->GetLens(), nullptr);
    EXPECT_DOUBLE_EQ(project->GetLens()->GetFieldOfView(), 40.0);

    // The run, from the run page: it ends in the result window.
    ClickOnPage(sheet, *runPage, kControlFullRun);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.IsStopAvailable() && frame.GetImageDocCount() == 1; }, 30000));
    ASSERT_EQ(frame.GetImageDocCount(), 1);
    auto* result = dynamic_cast<CImageDoc*>(frame.GetImageDocs()[0]);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->GetImage() && result->GetImage()->IsPreviewImage());
    ASSERT_NE(result->GetFrameWindow(), nullptr);
    EXPECT_TRUE(result->GetFrameWindow()->isVisible());
    SaveShot(frame, "desktop-after-run.png");

    // File → Save Image As, a TIFF named in the real dialog.
    const fs::path desktop = folder / "desktop.tif";
    ui.dialogAnswers = {ShootThenSave(desktop)};
    QAction* saveAs = frame.Commands().Action(kCommandSaveImageAs);
    ASSERT_NE(saveAs, nullptr);
    frame.Commands().UpdateAction(kCommandSaveImageAs);
    ASSERT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    ASSERT_TRUE(fs::exists(desktop));
    EXPECT_FALSE(result->IsModified());

    // The same project saved and run in the batch gives the same picture.
    const fs::path projectFile = folder / "desktop.xqv";
    ui.dialogAnswers = {ChooseFile(QString::fromStdString(projectFile.string()))};
    document->OnFileSaveAs();
    ASSERT_TRUE(fs::exists(projectFile));
    SBatchJob job;
    job.projectFile = projectFile.string();
    const fs::path batch = folder / "batch.tif";
    job.saveArguments.SetOutputFileName(batch.string());
    job.saveArguments.ParseOption("b:24"); // the depth of the work, which the window offers first
    job.stopRequested = [] { return false; };
    ASSERT_EQ(RunBatchJob(job, report), EBatchOutcome::Saved) << report.GetErrorText();
    if (ReadBytes(desktop) != ReadBytes(batch)) {
        EXPECT_TRUE(SamePixels(desktop, batch)); // metadata may differ
    }

    document->SetModifiedFlag(false);
    application.reset();
    Vantor::EndQuitForTests();
}

// The example row opened from a copy, its result left uncut, run from its run page; then the run
// page's Crop Result: the result saved in the one dialog that needs, the new batch cropping project
// on the saved file with its corner flags on the result's covered rectangle, its image window
// framing and measuring that crop, and a run of the batch cropping project saving a picture of
// that size.
TEST(DesktopEndToEnd, CropResultStartsABatchCroppingOfTheSavedResultOnItsCrop)
{
    Testing::CTempFolder folder;
    Testing::CopyExample("path-row", folder.Path());

    Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
    if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    auto application = std::make_unique<CDesktopApplication>(true);
    application->SetBusHandOver(false);
    InstallProjectPages();
    InstallStandardPageDialogs();
    application->InitDocTemplates();
    Vantor::CError report;
    ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
    CMainFrame& frame = *application->GetMainFrame();
    frame.setGeometry(0, 0, 1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 10000));
    ASSERT_TRUE(application->OpenDocumentFile((folder / "path-row.xqv").string()));
    auto* panorama = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    ASSERT_NE(panorama, nullptr);
    auto* project = dynamic_cast<Vantor::CProject*>(panorama->GetProject());
    ASSERT_NE(project, nullptr);
    auto* view = dynamic_cast<CProjectView*>(panorama->GetView());
    ASSERT_NE(view, nullptr);
    // The result left uncut (the panorama page's box), run from the run page.
    auto* panoramaPage = FindPage<CPropPanorama>(*view);
    ASSERT_NE(panoramaPage, nullptr);
    ASSERT_TRUE(project->GetAutoCrop());
    view->GetSheet()->setCurrentWidget(panoramaPage);
    auto* autoCrop = FindControlAs<QCheckBox>(panoramaPage, kControlAutoCrop);
    ASSERT_NE(autoCrop, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return autoCrop->isVisible(); }, 5000));
    QTest::mouseClick(autoCrop, Qt::LeftButton, {}, QPoint(8, autoCrop->height() / 2)); // on its box
    ASSERT_FALSE(project->GetAutoCrop());
    auto* runPage = FindPage<CPropRunAndFinalize>(*view);
    ASSERT_NE(runPage, nullptr);
    ClickOnPage(*view->GetSheet(), *runPage, kControlFullRun);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.IsStopAvailable() && frame.GetImageDocCount() == 1; }, 30000));
    const Vantor::SCropPlacement crop = project->GetResult().crop;
    ASSERT_TRUE(crop.valid);
    auto* resultWindow = dynamic_cast<CImageDoc*>(frame.GetImageDocs()[0]);
    ASSERT_NE(resultWindow, nullptr);
    ASSERT_TRUE(resultWindow->GetBitmap());
    EXPECT_LT(crop.width, resultWindow->GetBitmap()->GetWidth());

    // Crop Result: the save dialog at once; the project's own changes are not kept.
    ui.records.clear();
    const fs::path saved = folder / "result.tif";
    ui.dialogAnswers = {SaveImageAsFile(QString::fromStdString(saved.string()))};
    ui.answers = {kAnswerNo};
    ClickOnPage(*view->GetSheet(), *runPage, kControlCropResult);
    const auto cropping = [&] {
        const Vantor::IProject* active = frame.GetActiveProject();
        return active && active->GetProjectType() == Vantor::PT_BATCH_CROPPING;
    };
    ASSERT_TRUE(QTest::qWaitFor(cropping, 10000));
    ASSERT_TRUE(fs::exists(saved));
    int dialogs = 0, boxes = 0;
    for (const auto& record : ui.records) (record.dialog ? dialogs : boxes) += 1;
    EXPECT_EQ(dialogs, 1) << "the save dialog";
    EXPECT_LE(boxes, 1) << "at most the question about the project's changes";

    auto* batch = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    ASSERT_NE(batch, nullptr);
    auto* batchProject = dynamic_cast<Vantor::CProject*>(batch->GetProject());
    ASSERT_NE(batchProject, nullptr);
    ASSERT_EQ(batchProject->GetImageCount(), 1);
    Vantor::CImage& image = *batchProject->GetImage(0);
    EXPECT_EQ(fs::path(image.GetFilePath()), saved);
    const Vantor::CDoublePoint corners[4] = {crop.quadrilateral.bottomLeft, crop.quadrilateral.bottomRight,
                                             crop.quadrilateral.topLeft, crop.quadrilateral.topRight};
    for (uint32_t n = 0; n < 4; ++n) {
        const Vantor::CFlagLocation* location =
            batchProject->GetFlags().FindLocation(Vantor::CFlagID(image.GetImageNumber(), n), image.GetSerialNumber());
        ASSERT_NE(location, nullptr) << n;
        EXPECT_EQ(location->GetPosition(), corners[n]) << n;
    }

    // The person clicks into the image window: the frame and the size of the crop.
    ASSERT_EQ(frame.GetImageDocCount(), 1);
    auto* window = dynamic_cast<CImageDoc*>(frame.GetImageDocs()[0]);
    ASSERT_NE(window, nullptr);
    frame.MdiArea()->setActiveSubWindow(window->GetFrameWindow());
    const CImageView* imageView = window->GetFirstView();
    EXPECT_EQ(imageView->GetCropWidth(), crop.width);
    EXPECT_EQ(imageView->GetCropHeight(), crop.height);
    EXPECT_EQ(imageView->GetCropFrameLines().size(), 4u);
    SaveShot(frame, "desktop-crop-result.png");

    // Its run saves a picture of that size beside the result.
    auto* batchView = dynamic_cast<CProjectView*>(batch->GetView());
    ASSERT_NE(batchView, nullptr);
    auto* batchRunPage = FindPage<CPropRunAndFinalize>(*batchView);
    ASSERT_NE(batchRunPage, nullptr);
    ClickOnPage(*batchView->GetSheet(), *batchRunPage, kControlFullRun);
    const fs::path cut = folder / "result cropped.tif";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.IsStopAvailable() && fs::exists(cut); }, 30000));
    Vantor::CError errors;
    auto picture = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, cut.string(), nullptr);
    ASSERT_TRUE(picture) << errors.GetErrorText();
    EXPECT_EQ(picture->GetWidth(), imageView->GetCropWidth());
    EXPECT_EQ(picture->GetHeight(), imageView->GetCropHeight());

    batch->SetModifiedFlag(false);
    application.reset();
    Vantor::EndQuitForTests();
}

} // namespace
