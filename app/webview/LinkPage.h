// CLinkPage: a web page that stays on local pages. It goes where the control sends it and follows
// reloads, history steps and frames of local (file:) pages; a link the user clicks leaves it for
// the link handler (in-page anchors excepted), as does a link meant for a new window; everything
// else (remote addresses, forms, script navigations elsewhere) is refused.
#pragma once

#include "app/desktop/HtmlBrowser.h"

#include <QWebEnginePage>

class CLinkPage : public QWebEnginePage {
public:
    CLinkPage(QWebEngineProfile* profile, HtmlLinkHandler followLink, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    HtmlLinkHandler m_followLink;
};

// The link handler's target of an address: a file: address as its local path, else the address.
std::string LinkTarget(const QUrl& url);
