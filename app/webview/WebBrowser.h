// CWebBrowser: the browser control of the HTML preview (IHtmlBrowser) over the web engine: a web view
// on a CLinkPage in a profile of its own that keeps nothing on disk (no cache, cookies or storage
// files) and lets only local requests through (LocalRequests.h).
#pragma once

#include "app/desktop/HtmlBrowser.h"

#include <QWidget>

class CLinkPage;
class CLocalOnlyInterceptor;
class QWebEngineProfile;
class QWebEngineView;

class CWebBrowser : public QWidget, public IHtmlBrowser {
public:
    CWebBrowser(HtmlLinkHandler followLink, QWidget* parent);
    ~CWebBrowser() override;

    QWidget* GetWidget() override { return this; }
    void Navigate(const QString& path) override;

    QWebEngineView* GetView() const { return m_view; }

private:
    // Ended in the reverse order: the view, its page, the profile, the interceptor.
    CLocalOnlyInterceptor* m_interceptor;
    QWebEngineProfile* m_profile;
    CLinkPage* m_page;
    QWebEngineView* m_view;
};
