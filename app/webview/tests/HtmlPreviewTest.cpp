// The program's HTML preview with the built web view library: saved pages show in one window that
// fetches nothing from the network, and clicked links go to the desktop's opener.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/HtmlBrowserLibrary.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/MainFrame.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/project/Application.h"
#include "testing/TempFolder.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The value of a script run in the page, once it has answered.
QVariant RunScript(QWebEngineView& view, const QString& script)
{
    QVariant result;
    bool answered = false;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    WaitFor([&] { return answered; });
    return result;
}

// The desktop with its templates, main frame and preview through the built library, boxes recorded,
// and a fake desktop opener that writes what it was given to a file.
class HtmlPreview : public ::testing::Test {
protected:
    HtmlPreview()
    {
        SetHtmlBrowserLibraryPath(QUILVANT_WEBVIEW_LIBRARY);
        Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
        if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
        application->SetBusHandOver(false);
        application->InitDocTemplates();
        const fs::path opener = folder / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        qputenv("QUILVANT_DESKTOP_OPENER", opener.c_str());
    }
    ~HtmlPreview() override
    {
        application.reset();
        Vantor::EndQuitForTests();
        qunsetenv("QUILVANT_DESKTOP_OPENER");
    }
    void SetUp() override
    {
        Vantor::CError report;
        ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
        Frame().resize(900, 700);
        Frame().show();
    }

    CMainFrame& Frame() const { return *application->GetMainFrame(); }
    std::string Page(const std::string& name, const std::string& body)
    {
        const fs::path path = folder / name;
        std::ofstream(path) << "<!DOCTYPE html><html><head><title>" << name << "</title></head><body>" << body
                            << "</body></html>";
        return path.string();
    }
    // The saved page goes to the preview as the image document sends it.
    void ShowSaved(const std::string* page) const { CImageDoc::GetHtmlPreview()(page); }
    QWebEngineView* View() const
    {
        QMdiSubWindow* window = Frame().GetHtmlPreviewWindow();
        return window ? window->findChild<QWebEngineView*>() : nullptr;
    }
    // Waits until the preview shows the page of that title, fully loaded.
    bool Shows(const std::string& name) const
    {
        return WaitFor([&] {
            QWebEngineView* view = View();
            return view && view->title() == QString::fromStdString(name) && !view->page()->isLoading();
        });
    }
    std::string Opened() const
    {
        std::ifstream in(opened);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Clicks the middle of the element with the id, as the user would.
    void Click(const QString& id)
    {
        QWebEngineView& view = *View();
        const QVariantList box =
            RunScript(view, QStringLiteral("(function(){const r=document.getElementById('%1').getBoundingClientRect();"
                                           "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                                .arg(id))
                .toList();
        ASSERT_EQ(box.size(), 2);
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    }

    CRecordingUserInterface ui;
    CUserInterfaceScope scope{ui};
    Testing::CTempFolder folder;
    fs::path opened = folder / "opened";
    std::unique_ptr<CDesktopApplication> application = std::make_unique<CDesktopApplication>(true);
};

TEST_F(HtmlPreview, SavedPagesShowInOneWindowWithoutPrintingAndNoPageClosesIt)
{
    const std::string first = Page("first.html", "<h1>First</h1>");
    const std::string second = Page("second.html", "<h1>Second</h1>");
    ShowSaved(&first);
    ASSERT_TRUE(Shows("first.html"));
    QMdiSubWindow* window = Frame().GetHtmlPreviewWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("HTML Preview"));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), window);

    ShowSaved(&second);
    ASSERT_TRUE(Shows("second.html"));
    EXPECT_EQ(Frame().GetHtmlPreviewWindow(), window);
    EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 1);
    for (int command : {57606, 57607, 57609, 32790, 32791, 32792})
        EXPECT_FALSE(Frame().Router().Update(command).enabled) << command;

    ShowSaved(nullptr);
    EXPECT_EQ(Frame().GetHtmlPreviewWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(ui.records.empty());
}

// Every kind of remote reference a page can make: none reaches a server on the loopback address,
// while the page's local picture loads.
TEST_F(HtmlPreview, PagesFetchNothingFromTheNetwork)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            socket->deleteLater();
        }
    });
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.serverPort());
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / "local.png").string())));
    }
    const std::string page = Page(
        "remote.html", "<img id='local' src='local.png'><img id='remote' src='" + remote + "/picture.png'>"
                       "<link rel='stylesheet' href='" + remote + "/style.css'><script src='" + remote + "/code.js'></script>"
                       "<iframe src='" + remote + "/frame.html'></iframe>");
    ShowSaved(&page);
    ASSERT_TRUE(Shows("remote.html"));
    QWebEngineView& view = *View();
    EXPECT_EQ(RunScript(view, QStringLiteral("document.getElementById('local').naturalWidth")).toInt(), 8);
    EXPECT_EQ(RunScript(view, QStringLiteral("document.getElementById('remote').naturalWidth")).toInt(), 0);
    // A script's own requests (a beacon, a web socket, fetches) settle, refused, before the server
    // is asked how often it was reached.
    QString websocket = QString::fromStdString(remote);
    websocket.replace(QStringLiteral("http:"), QStringLiteral("ws:"));
    RunScript(view, QStringLiteral("navigator.sendBeacon('%1/beacon', 'x'); window.settled = false;"
                                   "try { new WebSocket('%2/socket'); } catch (e) {}"
                                   "fetch('%1/data').catch(() => 0);"
                                   "fetch('%1/more').then(() => window.settled = 'fetched', () => window.settled = 'refused');")
                        .arg(QString::fromStdString(remote), websocket));
    EXPECT_TRUE(WaitFor([&] { return RunScript(view, QStringLiteral("window.settled")).toString() != "false"; }));
    EXPECT_EQ(RunScript(view, QStringLiteral("window.settled")).toString(), QStringLiteral("refused"));
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(server.hasPendingConnections());
}

// A link the user clicks opens in the desktop's opener (a local page by its path), also one meant
// for a new window; the preview stays on its page. An anchor within the page moves inside it.
TEST_F(HtmlPreview, ClickedLinksGoToTheDesktopOpener)
{
    const std::string other = Page("other.html", "<p>Other</p>");
    const std::string page = Page(
        "links.html", "<p><a id='web' href='https://example.com/panorama?size=2'>web</a></p>"
                      "<p><a id='local' href='other.html'>local</a></p>"
                      "<p><a id='blank' href='https://example.com/new' target='_blank'>new window</a></p>"
                      "<p><a id='anchor' href='#end'>anchor</a></p><div style='height:2000px'></div><p id='end'>end</p>");
    ShowSaved(&page);
    ASSERT_TRUE(Shows("links.html"));
    Click(QStringLiteral("web"));
    ASSERT_TRUE(WaitFor([&] { return Opened() == "https://example.com/panorama?size=2\n"; })) << Opened();
    Click(QStringLiteral("local"));
    ASSERT_TRUE(WaitFor([&] { return Opened().find("other.html") != std::string::npos; })) << Opened();
    Click(QStringLiteral("blank"));
    ASSERT_TRUE(WaitFor([&] { return Opened().find("/new") != std::string::npos; })) << Opened();
    EXPECT_EQ(Opened(), "https://example.com/panorama?size=2\n" + fs::weakly_canonical(other).string() +
                            "\nhttps://example.com/new\n");
    Click(QStringLiteral("anchor"));
    EXPECT_TRUE(WaitFor([&] { return View()->url().fragment() == QStringLiteral("end"); }));
    EXPECT_EQ(View()->title(), QStringLiteral("links.html"));
    EXPECT_EQ(Opened().find("#end"), std::string::npos);
}

} // namespace
