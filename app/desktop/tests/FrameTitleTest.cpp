// The main window's title on the example row, step by step as a person goes: it names the active
// window (its zoom, its modified mark, its saved name) once, followed by the product's name once,
// in every window state; a project that fails to open leaves no name of the closed one behind.
#include "FrameTesting.h"

#include "app/desktop/DesktopApplication.h"
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ImageChildFrame.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageView.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "engine/foundation/Messages.h"
#include "testing/TempFolder.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using FrameTesting::WaitFor;

const QString kProduct = QStringLiteral("Quilvant 3 Trial");

class FrameTitle : public ::testing::Test {
protected:
    FrameTitle()
    {
        Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
        if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
        QApplication::setApplicationDisplayName(kProduct);
        application->SetBusHandOver(false);
        application->InitDocTemplates();
    }
    ~FrameTitle() override
    {
        application.reset();
        QApplication::setApplicationDisplayName(QString());
        Vantor::EndQuitForTests();
    }
    void SetUp() override
    {
        Testing::CopyExample("path-row", folder.Path());
        Vantor::CError report;
        ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
        Frame().resize(1100, 800);
        Frame().show();
    }

    CMainFrame& Frame() const { return *application->GetMainFrame(); }
    CImageDoc* ActiveImage() const
    {
        for (IImageWindow* window : Frame().GetImageDocs())
            if (window->GetFrameWindow() == Frame().MdiArea()->activeSubWindow()) return dynamic_cast<CImageDoc*>(window);
        return nullptr;
    }
    // The image window's own title: number, file name (or "(unsaved)", marked "*" when modified)
    // and the zoom in percent.
    QString ImageTitle(const char* name) const
    {
        CImageDoc* image = ActiveImage();
        if (!image || !image->GetFirstView()) return QStringLiteral("no image window");
        const QString zoom = image->GetFirstView()->GetZoomText();
        EXPECT_FALSE(zoom.isEmpty());
        std::string title;
        Vantor::FormatMessageText(title, kMessageImageTitle,
                                  image->GetImage()->GetImageNumber().GetText(Vantor::CImageNumber::kLongText), name,
                                  zoom.toStdString());
        return QString::fromStdString(title);
    }

    Testing::CTempFolder folder;
    CRecordingUserInterface ui;
    CUserInterfaceScope scope{ui};
    std::unique_ptr<CDesktopApplication> application = std::make_unique<CDesktopApplication>(true);
};

TEST_F(FrameTitle, NamesTheActiveWindowAndTheProductOnceAtEveryChange)
{
    CMainFrame& frame = Frame();
    const std::string project = (folder / "path-row.xqv").string();
    std::ofstream(folder / "broken.xqv") << "not a project";
    const struct {
        const char* step;
        std::function<void()> act;
        std::function<QString()> expected;
    } steps[] = {
        {"started", [] {}, [] { return kProduct; }},
        {"project opened", [&] { ASSERT_TRUE(application->OpenDocumentFile(project)); },
         [] { return "path-row.xqv - " + kProduct; }},
        {"image window opened", [&] { ASSERT_TRUE(frame.OpenImageWindowByIndex(0, 0, nullptr, nullptr)); },
         [&] { return ImageTitle("view01.jpg") + " - " + kProduct; }},
        {"zoomed in", [&] { frame.Router().Execute(32808); },
         [&] { return ImageTitle("view01.jpg") + " - " + kProduct; }},
        {"sharpened", [&] { frame.Router().Execute(32798); },
         [&] { return ImageTitle("view01.jpg*") + " - " + kProduct; }},
        {"saved under a new name",
         [&] {
             ui.dialogAnswers = {SaveImageAsFile(QString::fromStdString((folder / "sharp.png").string()))};
             frame.Router().Execute(kCommandSaveImageAs);
         },
         [&] { return ImageTitle("sharp.png") + " - " + kProduct; }},
        {"maximised", [&] { frame.MdiArea()->activeSubWindow()->showMaximized(); },
         [&] { return ImageTitle("sharp.png") + " - " + kProduct; }},
        {"zoomed out while maximised", [&] { frame.Router().Execute(32807); },
         [&] { return ImageTitle("sharp.png") + " - " + kProduct; }},
        {"restored", [&] { frame.MdiArea()->activeSubWindow()->showNormal(); },
         [&] { return ImageTitle("sharp.png") + " - " + kProduct; }},
        {"image window closed", [&] { frame.Router().Execute(kCommandCloseWindow); },
         [] { return "path-row.xqv - " + kProduct; }},
        {"a file that is no project fails to open", [&] { application->OpenDocumentFile((folder / "broken.xqv").string()); },
         [] { return kProduct; }},
    };
    for (const auto& step : steps) {
        step.act();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed windows go
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.windowTitle().toStdString(), step.expected().toStdString()) << step.step;
    }
    EXPECT_FALSE(ui.records.empty()) << "the failed open was reported";
}

TEST_F(FrameTitle, AfterARunShowsTheResultWithItsZoom)
{
#if defined(QUILVANT_TSAN) || defined(QUILVANT_ASAN)
    GTEST_SKIP() << "a panorama run takes too long under the sanitizers";
#endif
    CMainFrame& frame = Frame();
    ASSERT_TRUE(application->OpenDocumentFile((folder / "path-row.xqv").string()));
    frame.Router().Execute(32775); // preview
    ASSERT_TRUE(WaitFor([&] { return frame.GetImageDocCount() == 1 && !frame.IsStopAvailable(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.windowTitle(), ImageTitle("(unsaved)") + " - " + kProduct);
    EXPECT_FALSE(frame.windowTitle().contains(QStringLiteral("(%)")));
}

} // namespace
