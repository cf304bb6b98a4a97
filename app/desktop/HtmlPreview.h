// The HTML preview window (template 109): CHtmlPreviewDoc, a document of no file and no data, in a
// CHtmlPreviewChildFrame of the main frame's MDI area holding a CHtmlPreviewView, the host of the
// browser control (HtmlBrowser.h). The main frame keeps at most one (CMainFrame::ShowHtmlPreview).
//
// Links the user clicks in the page go to FollowLinkTarget (the desktop's opener for web
// addresses and local pages; anything else beeps). While the window is active, printing (57606,
// 57607, 57608, 57609) and the viewer commands of the image windows (32790, 32791, 32792) are
// disabled. Closing the window ends its document; there is nothing to save. Main thread only.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/Document.h"
#include "app/desktop/FrameSeams.h"
#include "app/desktop/HtmlBrowser.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

class CHtmlPreviewChildFrame;
class CHtmlPreviewView;

inline constexpr int32_t kMessageHtmlPreviewTitle = 10320;

class CHtmlPreviewDoc : public CDocument {
public:
    ~CHtmlPreviewDoc() override;
    bool OnOpenDocument(const std::string&) override { return false; }
    bool OnSaveDocument(const std::string&) override { return false; }
    bool SaveModified() override { return true; }
    // The window's caption follows the title.
    void SetTitle(const QString& title) override;
    void OnCloseDocument() override;

    void SetChildFrame(CHtmlPreviewChildFrame* frame);
    CHtmlPreviewChildFrame* GetChildFrame() const { return m_frame; }
    CHtmlPreviewView* GetFirstView() const;

private:
    QPointer<CHtmlPreviewChildFrame> m_frame;
};

class CHtmlPreviewView : public QWidget, public CCommandTarget {
public:
    // The control from the factory (none: the view stays empty and navigates nowhere).
    explicit CHtmlPreviewView(const HtmlBrowserFactory& factory, QWidget* parent = nullptr);

    bool HasBrowser() const { return m_browser != nullptr; }
    // False without a control.
    bool Navigate(const std::string& path);

private:
    IHtmlBrowser* m_browser = nullptr; // its widget is a child of the view
};

class CHtmlPreviewChildFrame : public QMdiSubWindow, public IChildFrame, public CCommandTarget {
public:
    // Takes the view.
    CHtmlPreviewChildFrame(CHtmlPreviewDoc& document, CHtmlPreviewView* view, QWidget* parent = nullptr);
    ~CHtmlPreviewChildFrame() override;

    std::vector<CCommandTarget*> GetCommandChain() override { return {m_view, this}; }
    CHtmlPreviewView* GetView() const { return m_view; }
    // The window goes without asking, and its document with it.
    void DestroyWindow();
    // The document ended without the window.
    void ForgetDocument() { m_document = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EndDocument();

    CHtmlPreviewDoc* m_document;
    CHtmlPreviewView* m_view; // child of the frame
};
