// The browser control of the HTML preview window: a widget that shows local pages only. It is made
// by the web view library (libquilvant-webview.so beside the program, loaded on first use so the
// program starts without the web engine), whose one export kHtmlBrowserExportName makes it.
//
// The control never fetches anything but file: addresses (pages, images, scripts and frames on
// remote addresses stay blank) and navigates only to local pages. A link the user clicks (also one
// that would open a new window) is not followed in the control: its address goes to the host's
// link handler (a file: address as its local path).
#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

class IHtmlBrowser {
public:
    // The control's widget; it belongs to the parent it was made with (deleting it ends the control).
    virtual QWidget* GetWidget() = 0;
    // Shows the local file (an absolute path).
    virtual void Navigate(const QString& path) = 0;

protected:
    ~IHtmlBrowser() = default;
};

// A clicked link's target: an address, or a local file's path.
using HtmlLinkHandler = std::function<void(const std::string& target)>;
// Makes the control as a child of parent; null when it cannot be made.
using HtmlBrowserFactory = std::function<IHtmlBrowser*(QWidget* parent, HtmlLinkHandler followLink)>;

// The export: IHtmlBrowser* QuilvantCreateHtmlBrowser(int version, QWidget* parent,
// const HtmlLinkHandler* followLink); null for another version of this interface.
inline constexpr char kHtmlBrowserExportName[] = "QuilvantCreateHtmlBrowser";
inline constexpr int kHtmlBrowserInterfaceVersion = 1;
using HtmlBrowserExport = IHtmlBrowser* (*)(int version, QWidget* parent, const HtmlLinkHandler* followLink);
inline constexpr char kHtmlBrowserLibraryName[] = "libquilvant-webview.so";
