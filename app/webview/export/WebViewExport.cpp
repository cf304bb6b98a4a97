// The one export of the web view library: the HTML preview's browser control (HtmlBrowser.h).
#include "app/desktop/HtmlBrowser.h"
#include "app/webview/LocalRequests.h"
#include "app/webview/WebBrowser.h"

extern "C" __attribute__((visibility("default"))) IHtmlBrowser*
QuilvantCreateHtmlBrowser(int version, QWidget* parent, const HtmlLinkHandler* followLink)
{
    if (version != kHtmlBrowserInterfaceVersion) return nullptr;
    AllowWebEngineAsRoot();
    return new CWebBrowser(followLink ? *followLink : HtmlLinkHandler(), parent);
}
