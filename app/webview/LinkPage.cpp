/*
 * Decides which navigations of a preview page go ahead and which become calls to the link handler.
 * Clicked links reach the handler directly, while a link for a new window first gets a short-lived
 * page that passes on its address. Both routes turn the address into text through LinkTarget.
 */
#include "app/webview/LinkPage.h"

namespace {

// The page a link for a new window opens in: it hands the link's address over and goes.
class CNewWindowLink : public QWebEnginePage {
public:
    CNewWindowLink(QWebEngineProfile* profile, HtmlLinkHandler followLink, QObject* parent)
        : QWebEnginePage(profile, parent), m_followLink(std::move(followLink))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // A new window starts blank before it goes to the link's address.
        if (!m_handed && url.isValid() && !url.isEmpty() && url.scheme() != QLatin1String("about")) {
            // deleteLater waits for the event loop, so further requests may still arrive; the flag
            // keeps the handler to one call.
            m_handed = true;
            if (m_followLink) m_followLink(LinkTarget(url));
            deleteLater();
        }
        return false;
    }

private:
    HtmlLinkHandler m_followLink;
    bool m_handed = false;
};

} // namespace

std::string LinkTarget(const QUrl& url)
{
    if (url.isLocalFile()) return url.toLocalFile().toStdString();
    return url.toString(QUrl::FullyEncoded).toStdString();
}

CLinkPage::CLinkPage(QWebEngineProfile* profile, HtmlLinkHandler followLink, QObject* parent)
    : QWebEnginePage(profile, parent), m_followLink(std::move(followLink))
{
}

bool CLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        const QUrl here = isMainFrame ? this->url() : QUrl();
        // Without fragments, page.html#end and page.html are equal, so an anchor click stays in
        // the page.
        if (isMainFrame && url.adjusted(QUrl::RemoveFragment) == here.adjusted(QUrl::RemoveFragment)) return true;
        if (m_followLink) m_followLink(LinkTarget(url));
        return false;
    }
    // Clicks are dealt with above, so remote links still reach the handler before this refusal.
    if (!url.isLocalFile()) return false;
    switch (type) {
    case NavigationTypeTyped:
    case NavigationTypeReload:
    case NavigationTypeBackForward:
        return true;
    default:
        return !isMainFrame; // a local page's frames
    }
}

QWebEnginePage* CLinkPage::createWindow(WebWindowType)
{
    return new CNewWindowLink(profile(), m_followLink, this);
}
