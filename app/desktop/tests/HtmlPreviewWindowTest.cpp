// The main frame's HTML preview window over a stand-in browser control: one window, reused and
// activated for every page, closed by no page; printing and the image viewer commands are off
// while it is active; links it reports reach the desktop's opener only when they may.
#include "FrameTesting.h"

#include "app/desktop/HtmlPreview.h"
#include "app/desktop/HtmlPreviewDocTemplate.h"
#include "app/widgets/LinkOpener.h"
#include "testing/TempFolder.h"

#include <fstream>
#include <string>
#include <vector>

using namespace FrameTesting;

namespace {

// Widget and browser interface in one object, so the window can lay it out as a child while a test
// finds it in the widget tree and inspects it.
class CFakeBrowser : public QWidget, public IHtmlBrowser {
public:
    // In the initialiser the first followLink is the member and the second the parameter, so the
    // handler moves into the member that a test calls later.
    CFakeBrowser(QWidget* parent, HtmlLinkHandler followLink, std::vector<std::string>& navigations)
        : QWidget(parent), followLink(std::move(followLink)), m_navigations(navigations)
    {
        // Browser() looks the widget up by this name, so the two strings must stay the same.
        setObjectName(QStringLiteral("fakeBrowser"));
    }
    QWidget* GetWidget() override { return this; }
    void Navigate(const QString& path) override { m_navigations.push_back(path.toStdString()); }

    HtmlLinkHandler followLink;

private:
    // Refers to the fixture's list, so pages shown by successive browsers add up in one list that
    // outlives each widget.
    std::vector<std::string>& m_navigations;
};

class HtmlPreviewWindow : public CFrameFixture {
protected:
    // Command 57606 gets an empty handler in the application target, so a test can tell whether a
    // command still reaches the application or is held back by the preview.
    HtmlPreviewWindow()
    {
        MakeFrame();
        frame->show();
        frame->SetApplicationTarget(&application);
        frame->SetHtmlPreviewTemplate(&htmlPreviews);
        application.OnCommand(57606, [] {});
    }
    // The frame lives in the base fixture and would otherwise be destroyed after htmlPreviews,
    // application and navigations, which it and its windows still refer to.
    ~HtmlPreviewWindow() override { frame.reset(); } // its windows end their documents

    // The first open document, or null when none is open.
    CHtmlPreviewDoc* Document() const
    {
        const std::vector<CDocument*> documents = htmlPreviews.GetDocuments();
        return documents.empty() ? nullptr : dynamic_cast<CHtmlPreviewDoc*>(documents.front());
    }
    // Null when there is no preview window or when it holds no child with the fake's name; the
    // cast passes a null straight through.
    CFakeBrowser* Browser() const
    {
        QMdiSubWindow* window = frame->GetHtmlPreviewWindow();
        return window ? dynamic_cast<CFakeBrowser*>(window->findChild<QWidget*>(QStringLiteral("fakeBrowser"))) : nullptr;
    }
    // Writes a small real file and gives its path. The temporary stream closes at the end of its
    // statement, so the content is on disk before the path is used.
    std::string Page(const std::string& name)
    {
        std::ofstream(folder / name) << "<html></html>";
        return (folder / name).string();
    }

    Testing::CTempFolder folder;
    CCommandTarget application;
    // Read each time a browser is asked for, so a test can switch it off halfway.
    bool browsersWork = true;
    int browsersMade = 0;
    std::vector<std::string> navigations;
    // The frame is fetched through a function because this member is initialised before the
    // constructor body has called MakeFrame().
    CHtmlPreviewDocTemplate htmlPreviews{[this] { return frame.get(); },
                                         [this](QWidget* parent, HtmlLinkHandler followLink) -> IHtmlBrowser* {
                                             // Stands for a control that cannot be created;
                                             // browsersMade stays as it was.
                                             if (!browsersWork) return nullptr;
                                             ++browsersMade;
                                             return new CFakeBrowser(parent, std::move(followLink), navigations);
                                         }};
};

TEST_F(HtmlPreviewWindow, EveryPageShowsInTheOneWindowAndNoPageClosesIt)
{
    frame->ShowHtmlPreview(nullptr); // nothing to close
    const std::string first = "/pages/first.html", second = "/pages/second.html", third = "/pages/third.html";
    frame->ShowHtmlPreview(&first);
    QMdiSubWindow* window = frame->GetHtmlPreviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("HTML Preview"));
    EXPECT_EQ(Document()->GetTitle(), QStringLiteral("HTML Preview"));

    // Another window in front, the preview minimised: the next page brings it back.
    auto* other = frame->MdiArea()->addSubWindow(new QWidget);
    other->show();
    window->showMinimized();
    frame->MdiArea()->setActiveSubWindow(other);
    frame->ShowHtmlPreview(&second);
    frame->ShowHtmlPreview(&third);
    EXPECT_EQ(frame->GetHtmlPreviewWindow(), window);
    EXPECT_EQ(htmlPreviews.GetDocuments().size(), 1u);
    EXPECT_EQ(browsersMade, 1);
    // Three pages in order from one browser: the later pages were navigated to and did not build a
    // new window.
    EXPECT_EQ(navigations, (std::vector<std::string>{first, second, third}));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);

    // The QPointer turns null once the window is really deleted, which a plain pointer could not
    // show.
    const QPointer<QMdiSubWindow> closing = window;
    frame->ShowHtmlPreview(nullptr);
    EXPECT_EQ(frame->GetHtmlPreviewWindow(), nullptr);
    EXPECT_TRUE(htmlPreviews.GetDocuments().empty());
    // Deferred deletions wait for an event loop that this test does not run, so they are delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(ui.records.empty());

    // Closed by the user, the window ends its document; the next page makes a new one.
    frame->ShowHtmlPreview(&first);
    frame->GetHtmlPreviewWindow()->close();
    EXPECT_TRUE(htmlPreviews.GetDocuments().empty());
    frame->ShowHtmlPreview(&second);
    // One browser for the first three pages, one for the page after ShowHtmlPreview(nullptr), and
    // one after the user's close: 1 + 1 + 1 = 3.
    EXPECT_EQ(browsersMade, 3);
}

TEST_F(HtmlPreviewWindow, PrintingAndTheViewerCommandsAreOffWhileThePreviewIsActive)
{
    const std::string page = "/pages/page.html";
    frame->ShowHtmlPreview(&page);
    // 57606 has a handler in the application target, so its being off here comes from the active
    // preview and not from a missing handler.
    const int off[] = {57606, 57607, 57608, 57609, 32790, 32791, 32792};
    for (int command : off) EXPECT_FALSE(frame->Router().Update(command).enabled) << command;

    auto* other = frame->MdiArea()->addSubWindow(new QWidget);
    other->show();
    frame->MdiArea()->setActiveSubWindow(other);
    EXPECT_TRUE(frame->Router().Update(57606).enabled); // the application's print setup again
}

// The page's links go through the desktop's opener rules: web addresses and local pages open,
// anything else beeps. Without a browser control the page itself goes to the opener.
TEST_F(HtmlPreviewWindow, LinksAndPagesWithoutAControlGoToTheDesktopOpener)
{
    std::vector<std::string> opened;
    int beeps = 0;
    // Both callbacks hold references to opened and beeps, so the scope is declared after them and
    // ends before them.
    CLinkOpenerScope scope({[&](const std::string& target) {
                                opened.push_back(target);
                                return true;
                            },
                            [&] { ++beeps; }});
    const std::string page = Page("page.html");
    frame->ShowHtmlPreview(&page);
    ASSERT_NE(Browser(), nullptr);
    const struct {
        std::string target;
        bool opens;
    } links[] = {
        {"https://example.com/pano?x=1", true},
        {"mailto:someone@example.com", true},
        {page, true},
        {"/bin/sh", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
    };
    for (const auto& link : links) {
        // Reset for each link, so the counts below belong to that link alone.
        opened.clear();
        beeps = 0;
        // Calls the handler the window handed to its browser, just as a real control would report
        // a click.
        Browser()->followLink(link.target);
        EXPECT_EQ(opened.size(), link.opens ? 1u : 0u) << link.target;
        EXPECT_EQ(beeps, link.opens ? 0 : 1) << link.target;
    }

    // The old window has to go first: while it is open its browser would take the page and the
    // factory would not be asked again.
    frame->ShowHtmlPreview(nullptr);
    browsersWork = false;
    opened.clear();
    frame->ShowHtmlPreview(&page);
    EXPECT_EQ(frame->GetHtmlPreviewWindow(), nullptr);
    EXPECT_TRUE(htmlPreviews.GetDocuments().empty());
    ASSERT_EQ(opened.size(), 1u);
    // The opener receives the resolved path, so the expected one is resolved too; a temporary
    // folder reached through a symbolic link would otherwise compare unequal.
    EXPECT_EQ(opened[0], std::filesystem::weakly_canonical(page).string());
}

} // namespace
