// CProjectChildFrame: the project window, a fixed-size MDI child at the top left of the MDI area
// without a maximise button. It routes commands through its view's target (when pages are
// there), its document and itself. Closing asks the document's save question; an exception while
// closing is counted (projectChildFrame), never passed on. When it closes, the main frame hears
// that the project window goes, and the document ends. Its one widget is the project view with the
// pages of the project; the view sizes the window once. The control that had the focus inside the
// window last gets it back when the window is activated again.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/FrameSeams.h"

#include <QMdiSubWindow>
#include <QPointer>

class CMainFrame;
class CProjectDoc;
class CProjectView;

class CProjectChildFrame : public QMdiSubWindow, public IProjectChildFrame, public CCommandTarget {
public:
    CProjectChildFrame(CProjectDoc& document, CMainFrame* frame);
    ~CProjectChildFrame() override;

    QMdiSubWindow* GetWindow() override { return this; }
    std::vector<CCommandTarget*> GetCommandChain() override;
    // The view's command target (null: none).
    void SetViewTarget(CCommandTarget* target) { m_viewTarget = target; }
    CProjectView* GetView() const { return m_view; }
    // After the document was set up: the view's sheet when it has none yet.
    void InitialUpdate();
    // The control that gets the focus back when the window is activated (a radio button of a
    // flag-mode group); null forgets it.
    void RememberFocus(QWidget* control) { m_remembered = control; }
    QWidget* GetRememberedFocus() const { return m_remembered; }
    CProjectDoc* GetDocument() const { return m_document; }
    // The document ended without the window (a failed open): the window closes without asking.
    void ForgetDocument() { m_document = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CProjectDoc* m_document;
    QPointer<CMainFrame> m_frame;
    CCommandTarget* m_viewTarget = nullptr;
    CProjectView* m_view;
    QPointer<QWidget> m_remembered;
};
