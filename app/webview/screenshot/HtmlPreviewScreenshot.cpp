// Shows the main window with the HTML preview of a saved page (a picture of the example row, a
// remote picture that stays blank, links), as the program does after saving HTML output, and saves
// a screenshot of the screen: html_preview_shot SOURCE-FOLDER SHOT-FOLDER WEBVIEW-LIBRARY.
// Run under a display server (the tests use Xvfb). Exit status 0 when the screenshot is saved.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/HtmlBrowserLibrary.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/MainFrame.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/project/Application.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTest>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 3, "SOURCE-FOLDER SHOT-FOLDER WEBVIEW-LIBRARY", 1);
    QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
    if (!start.IsReady()) return 2;
    const fs::path& source = start.Argument(0);
    const fs::path& folder = start.Shots();
    SetHtmlBrowserLibraryPath(argv[3]);

    // The page as the HTML output leaves it beside the picture.
    const fs::path pages = folder / "html-preview-page";
    fs::create_directories(pages);
    fs::copy_file(source / "examples" / "path-row" / "view02.jpg", pages / "path-row.jpg",
                  fs::copy_options::overwrite_existing);
    const fs::path page = pages / "path-row.html";
    std::ofstream(page) << R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>path-row</title>
<style>body{font-family:sans-serif;margin:24px;background:#f4f4f4} img{border:1px solid #888;width:420px}
.remote{width:160px;height:60px;border:1px dashed #c00}</style></head><body>
<h1>path-row</h1><p><img src="path-row.jpg" alt="path-row"></p>
<p>A picture from the network stays blank: <img class="remote" src="http://127.0.0.1:9/remote.png" alt=""></p>
<p><a href="https://example.com/panoramas">More panoramas</a> &middot; <a href="path-row.jpg">The picture alone</a></p>
</body></html>)";

    Vantor::CApplication::GetInstance().CreateTileMemoryManager(256);
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    CDesktopApplication desktop(true);
    desktop.SetBusHandOver(false);
    desktop.InitDocTemplates();
    Vantor::CError report;
    if (!desktop.CreateMainFrame(report)) return 1;
    CMainFrame& frame = *desktop.GetMainFrame();
    frame.setGeometry(0, 0, 1024, 768);
    frame.show();
    const std::string path = page.string();
    CImageDoc::GetHtmlPreview()(&path);
    QMdiSubWindow* window = frame.GetHtmlPreviewWindow();
    QWebEngineView* view = window ? window->findChild<QWebEngineView*>() : nullptr;
    if (!view) return 1;
    window->setGeometry(10, 10, 700, 600);
    QElapsedTimer timer;
    timer.start();
    while ((view->title() != QStringLiteral("path-row") || view->page()->isLoading()) && timer.elapsed() < 20000)
        QTest::qWait(20);
    // The whole screen once the page painted.
    const bool saved = Testing::SaveScreen(folder / "html-preview.png", {}, 500);
    return saved ? 0 : 1;
}
