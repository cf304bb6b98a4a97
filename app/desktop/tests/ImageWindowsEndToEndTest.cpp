// The desktop program on a copy of the example row with its real image windows: a full run ends in
// the result window, whose TIFF saved from the window matches the batch run's; the commands of image
// windows reach the real windows; source images open one window each; a picture that cannot be
// read leaves no window behind.
#include "FrameTesting.h"

#include "app/batch/BatchRun.h"
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ImageChildFrame.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "app/services/DlgOptOutMessage.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/ProjectBase.h"
#include "testing/SamePicture.h"
#include "testing/TempFolder.h"
#include "platform/sysinfo/Sanitizers.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>

#include <cstring>
#include <fstream>
#include <sstream>

using FrameTesting::WaitFor;

namespace {

using Testing::ReadBytes;
using Testing::SamePixels;

namespace fs = std::filesystem;

constexpr int kFullRun = 32806;

class ImageWindowsEndToEnd : public ::testing::Test {
protected:
    ImageWindowsEndToEnd()
    {
        Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
        if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
        application->SetBusHandOver(false);
        application->InitDocTemplates();
    }
    ~ImageWindowsEndToEnd() override
    {
        application.reset();
        Vantor::EndQuitForTests();
    }

    void SetUp() override
    {
        Testing::CopyExample("path-row", folder.Path());
        Vantor::CError report;
        ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
        Frame().resize(1100, 800);
        Frame().show();
        ASSERT_TRUE(application->OpenDocumentFile((folder / "path-row.xqv").string()));
    }

    CMainFrame& Frame() const { return *application->GetMainFrame(); }
    CDocTemplate& ImageTemplate() const
    {
        return *application->GetDocuments()->FindDocTemplate(kTemplateImage);
    }
    CImageDoc* Window(size_t index) const
    {
        return index < Frame().GetImageDocs().size() ? dynamic_cast<CImageDoc*>(Frame().GetImageDocs()[index]) : nullptr;
    }
    bool Enabled(int command) { return Frame().Router().Update(command).enabled; }

    Testing::CTempFolder folder;
    CRecordingUserInterface ui;
    CUserInterfaceScope scope{ui};
    std::unique_ptr<CDesktopApplication> application = std::make_unique<CDesktopApplication>(true);
};

TEST_F(ImageWindowsEndToEnd, AFullRunEndsInTheResultWindowWhoseTiffMatchesTheBatchRun)
{
#if defined(QUILVANT_TSAN) || defined(QUILVANT_ASAN)
    GTEST_SKIP() << "two whole panorama runs take too long under the sanitizers";
#endif
    CMainFrame& frame = Frame();
    ASSERT_TRUE(Enabled(kFullRun));
    frame.Router().Execute(kFullRun);
    ASSERT_TRUE(WaitFor([&] { return !frame.IsStopAvailable(); }, 60000));
    ASSERT_EQ(ui.Texts().size(), 1u) << ui.Texts().front().toStdString();
    EXPECT_EQ(ui.Texts()[0], LoadResourceString(kMessageRunDone));

    ASSERT_EQ(frame.GetImageDocCount(), 1);
    CImageDoc* result = Window(0);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->GetImage() && result->GetImage()->IsPreviewImage());
    EXPECT_TRUE(result->IsModified());
    EXPECT_TRUE(result->IsResultTitle());
    ASSERT_NE(result->GetFrameWindow(), nullptr);
    EXPECT_TRUE(result->GetFrameWindow()->isVisible());
    EXPECT_TRUE(frame.IsImageWindowActive());

    // Saved through the window's own command, the file name answered by the user-interface double.
    const fs::path desktop = folder / "desktop.tif";
    ui.dialogAnswers = {SaveImageAsFile(QString::fromStdString(desktop.string()))};
    ASSERT_TRUE(Enabled(kCommandSaveImageAs));
    frame.Router().Execute(kCommandSaveImageAs);
    ASSERT_TRUE(fs::exists(desktop));
    EXPECT_FALSE(result->IsModified());
    EXPECT_FALSE(result->IsResultTitle());
    EXPECT_EQ(frame.GetImageDocCount(), 1);

    SBatchJob job;
    job.projectFile = (Testing::SourceFolder() / "examples" / "path-row" / "path-row.xqv").string();
    const fs::path batch = folder / "batch.tif";
    job.saveArguments.SetOutputFileName(batch.string());
    job.saveArguments.ParseOption("b:24"); // the depth of the work, which the window offers first
    job.stopRequested = [] { return false; };
    Vantor::CError report;
    ASSERT_EQ(RunBatchJob(job, report), EBatchOutcome::Saved) << report.GetErrorText();

    if (ReadBytes(desktop) != ReadBytes(batch)) {
        EXPECT_TRUE(SamePixels(desktop, batch)); // only metadata may differ
    }
}

TEST_F(ImageWindowsEndToEnd, TheCommandsOfImageWindowsReachTheActiveWindow)
{
    CMainFrame& frame = Frame();
    auto* project = dynamic_cast<Vantor::CProject*>(frame.GetActiveProject());
    ASSERT_NE(project, nullptr);
    project->SetNumberOfFlagsToUse(3); // flags at the junctions: flag navigation has something to do
    project->CheckFlagsNoReport(Vantor::kCheckFlagsDefault);
    const int windowCommands[] = {32807, 32808, 32798, 32799, kCommandSaveImageAs, kCommandCloseWindow,
                                  kCommandFilePrint, 32790, 32791, 32792, 32781, 57651, 32797,
                                  32803, 32804, 32805, 32809, 32818, 32794};
    ASSERT_NE(frame.OpenImageWindowByIndex(0, 0, nullptr, nullptr), nullptr);
    ASSERT_NE(frame.OpenImageWindowByIndex(1, 0, nullptr, nullptr), nullptr);
    CImageDoc* second = Window(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(frame.IsImageWindowActive());
    EXPECT_FALSE(second->GetFirstView()->GetMarkers().empty());
    for (int command : windowCommands) EXPECT_TRUE(Enabled(command)) << command;

    CImageView* view = second->GetFirstView();
    const double zoom = view->GetZoom();
    frame.Router().Execute(32808);
    EXPECT_GT(view->GetZoom(), zoom);
    frame.Router().Execute(32807);
    frame.Router().Execute(32807);
    EXPECT_LT(view->GetZoom(), zoom);

    EXPECT_FALSE(second->IsModified());
    frame.Router().Execute(32798);
    EXPECT_TRUE(second->IsModified());

    // Print: the print dialog, answered with a PDF file, prints the window's image.
    const fs::path pdf = folder / "printed.pdf";
    ui.dialogAnswers = {[&pdf](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print) return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
        return int(QDialog::Accepted);
    }};
    frame.Router().Execute(kCommandFilePrint);
    EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 1000);

    // Next common flag: the frame's current key, which the views read, moves to a flag both windows
    // hold, and each view zooms in on its marker.
    frame.Router().Execute(32790);
    ASSERT_LT(view->GetZoom(), 2.0);
    frame.Router().Execute(32818);
    EXPECT_NE(std::string(frame.GetCurrentFlagKey().GetText()), std::string(Vantor::CFlagID().GetText()));
    for (size_t i = 0; i < 2; ++i) EXPECT_GE(Window(i)->GetFirstView()->GetZoom(), 2.0) << i;

    const bool dropMode = second->GetApplication().GetMarkerDropMode();
    frame.Router().Execute(32794);
    EXPECT_NE(second->GetApplication().GetMarkerDropMode(), dropMode);
    frame.Router().Execute(32794);

    // Show all opens every image of the project; the first group tiles them without overlap.
    frame.Router().Execute(32809);
    ASSERT_EQ(frame.GetImageDocCount(), 4);
    frame.Router().Execute(32804);
    for (size_t i = 0; i < 4; ++i) {
        const QMdiSubWindow* child = Window(i)->GetFrameWindow();
        EXPECT_TRUE(child->isVisible()) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(child->geometry().intersects(Window(j)->GetFrameWindow()->geometry())) << i << " and " << j;
    }

    // Close on a modified window asks first; No lets it go, its document with it.
    frame.MdiArea()->setActiveSubWindow(second->GetFrameWindow());
    ui.records.clear();
    ui.answers = {kAnswerNo};
    frame.Router().Execute(kCommandCloseWindow);
    EXPECT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(frame.GetImageDocCount(), 3);
    EXPECT_EQ(ImageTemplate().GetDocuments().size(), 3u);

    // With no image window active the window commands are off; those on all windows stay on.
    frame.MdiArea()->setActiveSubWindow(nullptr);
    ASSERT_FALSE(frame.IsImageWindowActive());
    for (int command : {32807, 32808, 32798, 32799, int(kCommandSaveImageAs)}) EXPECT_FALSE(Enabled(command)) << command;
    for (int command : {32790, 32791, 32792}) EXPECT_TRUE(Enabled(command)) << command;
}

TEST_F(ImageWindowsEndToEnd, SourceImagesOpenOneWindowEachAndAnUnreadablePictureLeavesNone)
{
    CMainFrame& frame = Frame();
    for (int32_t i = 0; i < 3; ++i) {
        IImageWindow* window = frame.OpenImageWindowByIndex(i, kImageWindowMakeCurrent, nullptr, nullptr);
        auto* document = dynamic_cast<CImageDoc*>(window);
        ASSERT_NE(document, nullptr) << i;
        ASSERT_TRUE(document->GetBitmap()) << i;
        EXPECT_TRUE(document->GetFrameWindow()->isVisible()) << i;
        EXPECT_FALSE(document->GetFrameWindow()->windowTitle().isEmpty()) << i;
    }
    EXPECT_EQ(frame.GetImageDocCount(), 3);
    // An open one is activated again, not opened twice.
    EXPECT_EQ(frame.OpenImageWindowByIndex(0, 0, nullptr, nullptr), frame.GetImageDocs()[0]);
    EXPECT_EQ(frame.GetImageDocCount(), 3);
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), frame.GetImageDocs()[0]->GetFrameWindow());

    ui.records.clear();
    fs::remove(folder / "view04.jpg");
    const int subWindows = int(frame.MdiArea()->subWindowList().size());
    EXPECT_EQ(frame.OpenImageWindowByIndex(3, 0, nullptr, nullptr), nullptr);
    ASSERT_FALSE(ui.records.empty()) << "the failure is reported";
    EXPECT_TRUE(ui.Texts()[0].contains(QStringLiteral("view04.jpg")));
    EXPECT_EQ(frame.GetImageDocCount(), 3);
    EXPECT_EQ(ImageTemplate().GetDocuments().size(), 3u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(int(frame.MdiArea()->subWindowList().size()), subWindows);
    EXPECT_FALSE(frame.IsBusy());
}

} // namespace
