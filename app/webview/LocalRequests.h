// Keeps the web engine local: CLocalOnlyInterceptor lets only file: requests through (every other
// request of a page, its images, scripts, style sheets, frames and fetches, is blocked before it
// leaves the process), and LocalOnlySettings turns off what could reach remote addresses on its own.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEngineSettings;

class CLocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// Local pages may read local files but no remote address; no DNS prefetch, no plug-ins, no windows
// opened by scripts, no navigation by dropping an address on the view.
void ApplyLocalOnlySettings(QWebEngineSettings& settings);

// The web engine's sandbox cannot run as root: for root only, it is turned off (before the first
// page is made), unless the environment already says.
void AllowWebEngineAsRoot();
