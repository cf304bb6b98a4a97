/*
 * Builds a browser widget whose profile, page and view are tied together in the constructor and
 * taken apart by hand in the destructor. The request interceptor and settings are in place before
 * the page exists, so its first load is already restricted.
 */
#include "app/webview/WebBrowser.h"

#include "app/webview/LinkPage.h"
#include "app/webview/LocalRequests.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

CWebBrowser::CWebBrowser(HtmlLinkHandler followLink, QWidget* parent)
    : QWidget(parent), m_interceptor(new CLocalOnlyInterceptor), m_profile(new QWebEngineProfile)
{
    setObjectName(QStringLiteral("webBrowser"));
    // A profile without a storage name is off the record: it writes nothing to the user's folders.
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(m_interceptor);
    ApplyLocalOnlySettings(*m_profile->settings());
    m_page = new CLinkPage(m_profile, std::move(followLink), nullptr);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

CWebBrowser::~CWebBrowser()
{
    // Qt needs a profile to outlive its pages, so the view is not left to its parent widget.
    delete m_view;
    delete m_page;
    delete m_profile;
    delete m_interceptor;
}

void CWebBrowser::Navigate(const QString& path)
{
    // fromLocalFile keeps a # or ? in a file name as part of the path.
    m_page->load(QUrl::fromLocalFile(path));
}
