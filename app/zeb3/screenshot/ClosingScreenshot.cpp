// The desktop as the program makes it, with its real message boxes, on the example project
// examples/path-row: a source image window maximised (the main window's title on standard output),
// then a full run, and while its images load a close of the main window, answered No at the question
// about the run; the run's end reported afterwards; then a close with the project changed,
// cancelled at the save question. A screenshot of the screen at each box:
// closing_shot SOURCE-FOLDER SHOT-FOLDER. Run under a display server (the tests use Xvfb). Exit
// status 0 when every box came as expected and the screenshots are saved.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/screenshot/ScreenshotProgram.h"
#include "app/zeb3/screenshot/ExampleDesktop.h"
#include "app/pages/ProjectPages.h"
#include "app/services/DlgOptOutMessage.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

constexpr int kFullRun = 32806;

// Once a message box is shown: its text is printed, the screen saved into the file and the button
// pressed. False when no box came.
bool AnswerNextBox(const std::filesystem::path& file, QMessageBox::StandardButton button, QString& text)
{
    bool answered = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || answered || !box->isVisible()) return;
        answered = true;
        text = box->text();
        std::printf("box: %s\n", text.toUtf8().constData());
        Testing::SaveScreen(file, {}, 300);
        if (QAbstractButton* press = box->button(button)) press->click();
    });
    poll.start();
    QTest::qWaitFor([&] { return answered; }, 60000);
    return answered;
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
    bool ok = true;
    {
        CDesktopApplication application(true);
        CMainFrame* shown = ShowExampleDesktop(application, source);
        if (!shown) return 1;
        CMainFrame& frame = *shown;

        // A maximised image window: the frame's title names it and the product once each.
        if (!frame.OpenImageWindowByIndex(0, 0, nullptr, nullptr)) return 1;
        frame.MdiArea()->activeSubWindow()->showMaximized();
        QTest::qWait(200);
        std::printf("title: %s\n", frame.windowTitle().toUtf8().constData());
        ok = Testing::SaveWindow(frame, folder / "closing-maximised.png", 150) && ok;
        frame.MdiArea()->activeSubWindow()->close();

        // A close while the run is under way asks about the run; No keeps both.
        // The close comes while the run's images load (messages pumped): it asks once they are in.
        QTimer::singleShot(0, &frame, [&frame] { frame.close(); });
        frame.Commands().Action(kFullRun)->trigger();
        QString text;
        ok = AnswerNextBox(folder / "closing-during-run.png", QMessageBox::No, text) && ok;
        ok = ok && text == LoadResourceString(kMessageQuitDuringRun);
        ok = AnswerNextBox(folder / "closing-run-ended.png", QMessageBox::Ok, text) && ok;
        ok = ok && text == LoadResourceString(kMessageRunDone) && !frame.IsGone();

        // A close with the project changed asks to save it; Cancel keeps the window.
        if (IProjectDocument* document = frame.GetActiveProjectDocument()) document->SetModifiedFlag(true);
        QTimer::singleShot(0, &frame, [&frame] { frame.close(); });
        ok = AnswerNextBox(folder / "closing-save-question.png", QMessageBox::Cancel, text) && ok;
        ok = ok && !frame.IsGone();
        if (IProjectDocument* document = frame.GetActiveProjectDocument()) document->SetModifiedFlag(false);
        frame.StopExecution();
    }
    engine.StopBackgroundThreads();
    return ok ? 0 : 1;
}
