/*
 * Limits a web engine profile to local files, both per request and through its settings, and
 * prepares the environment for running as root.
 */
#include "app/webview/LocalRequests.h"

#include <QWebEngineSettings>

#include <unistd.h>

void CLocalOnlyInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!info.requestUrl().isLocalFile()) info.block(true);
}

void ApplyLocalOnlySettings(QWebEngineSettings& settings)
{
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings.setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
}

void AllowWebEngineAsRoot()
{
    // Only the variable's presence counts: a value already set, even an empty one, is left alone.
    // Must run before the engine starts.
    if (::getuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
