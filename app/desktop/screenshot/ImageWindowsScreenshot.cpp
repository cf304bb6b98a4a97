// Shows the main window with the image windows of a two-by-two project: first the first image group
// (the project window minimised, the four windows tiled in reading order), then all images and the
// result arranged vertically; saves a screenshot each time: image_windows_shot SHOT-FOLDER.
// The image windows are the tests' stand-ins on coloured pictures with flags.
// Run under a display server (the tests use Xvfb). Exit status 0 when the screenshots are saved.
#include "FakeImageWindow.h"
#include "FrameFakes.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/BitmapResources.h"
#include "engine/project/Application.h"

#include <QMdiArea>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

using namespace FrameTesting;

namespace {

constexpr int kFirstGroup = 32804, kShowAllImages = 32809, kArrangeImageWindows = 32781;

// A picture of its own colour with its number written large and a few shapes to show the scale.
Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> Picture(const QString& text, QColor colour)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(160), 6));
    for (int i = 0; i < 6; ++i) painter.drawEllipse(QPoint(400, 300), 60 + 45 * i, 40 + 35 * i);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(180);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return BitmapFromImage(image);
}

} // namespace

int main(int argc, char** argv)
{
    const CScreenshotProgram program(argc, argv, 1, "SHOT-FOLDER");
    if (!program.IsReady()) return 2;
    const std::filesystem::path& folder = program.Shots();

    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    CMainFrame frame;
    if (!frame.Create()) return 1;
    frame.setGeometry(20, 30, 980, 700);
    std::vector<std::unique_ptr<CFakeImageWindow>> windows;
    frame.SetImageWindowFactory([&]() -> IImageWindow* {
        windows.push_back(std::make_unique<CFakeImageWindow>(frame));
        return windows.back().get();
    });

    // Two rows of two, each picture in its colour, with flags where neighbours overlap.
    auto project = Vantor::MakeCounted<CScriptedProject>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    project->subtype = Vantor::kSubtypeSeveralRows;
    std::vector<Vantor::CImageListEntry> entries;
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 2; ++c) {
            const Vantor::CImageNumber number(r, c);
            entries.emplace_back(std::string("/photos/") + number.GetText() + ".jpg", number, Vantor::kNoImageSerial);
        }
    Vantor::CError report;
    if (!project->SetImages(entries, report)) return 1;
    const QColor colours[] = {{40, 110, 170}, {60, 150, 90}, {180, 120, 40}, {150, 60, 120}};
    for (int32_t i = 0; i < 4; ++i) {
        Vantor::CImage* image = project->GetImage(i);
        image->SetBitmap(Picture(QString::fromUtf8(image->GetImageNumber().GetText()), colours[i]).Get());
    }
    const auto flag = [&](int32_t keyImage, uint32_t number, std::vector<std::pair<int32_t, Vantor::CDoublePoint>> places) {
        const Vantor::CFlagID key(project->GetImage(keyImage)->GetImageNumber(), number);
        Vantor::CFlag* made = project->GetFlags().GetOrAddFlag(key);
        made->SetMarkerCode(int32_t(number));
        for (const auto& [index, point] : places) made->AddLocation(project->GetImage(index)->GetSerialNumber(), point);
    };
    flag(0, 1, {{0, {700, 450}}, {1, {100, 450}}});
    flag(0, 2, {{0, {680, 150}}, {1, {80, 150}}});
    flag(2, 1, {{0, {400, 60}}, {2, {400, 540}}});
    flag(3, 1, {{3, {120, 300}}, {2, {720, 300}}});

    CFakeProjectDocument document(project.Get());
    frame.MdiArea()->addSubWindow(document.childFrame);
    document.childFrame->setWindowTitle(QStringLiteral("Untitled"));
    document.childFrame->show();
    frame.SetActiveProjectDocument(&document);
    frame.ShowMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;

    frame.Router().Execute(kFirstGroup);
    bool ok = frame.GetImageDocCount() == 4 && Testing::SaveWindow(frame, folder / "image-windows-group.png", 200);
    if (frame.GetImageDocCount() != 4) std::fprintf(stderr, "the group did not open four windows\n");

    // The result beside the sources, all arranged.
    Vantor::CImage* preview = project->CreatePreviewImage();
    preview->SetBitmap(Picture(QStringLiteral("Result"), QColor(90, 90, 90)).Get());
    frame.OpenResultWindow(preview, nullptr);
    frame.Router().Execute(kShowAllImages);
    frame.Router().Execute(kArrangeImageWindows);
    ok = frame.GetImageDocCount() == 5 && Testing::SaveWindow(frame, folder / "image-windows-arranged.png", 200) && ok;
    if (frame.GetImageDocCount() != 5) std::fprintf(stderr, "the result and the sources are not all open\n");

    for (auto& window : windows)
        if (window->GetFrameWindow()) window->DestroyWindow();
    frame.SetActiveProjectDocument(nullptr);
    frame.DestroyWindow();
    application.StopBackgroundThreads();
    return ok ? 0 : 1;
}
