#include "app/desktop/ProjectChildFrame.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "engine/project/FrameCloseExceptions.h"

#include <QCloseEvent>

CProjectChildFrame::CProjectChildFrame(CProjectDoc& document, CMainFrame* frame)
    : m_document(&document), m_frame(frame),
      m_view(new CProjectView([this] { return m_document ? m_document->GetProject() : nullptr; }, frame))
{
    setObjectName(QStringLiteral("projectChildFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed size, no maximise box.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWidget(m_view);
    document.SetView(m_view);
    SetViewTarget(m_view);
    move(0, 0);
    m_view->Create();
    // The MDI window gives the focus back to its last focused child by itself; a remembered
    // control (a radio button a page handed over) takes precedence.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
        if (!(old & Qt::WindowActive) && (now & Qt::WindowActive) && m_remembered && m_remembered->isEnabled() &&
            m_remembered->isVisibleTo(this))
            m_remembered->setFocus();
    });
}

CProjectChildFrame::~CProjectChildFrame()
{
    // The document outlives its windows (or has let go of this one).
    if (m_document) m_document->SetView(nullptr);
}

std::vector<CCommandTarget*> CProjectChildFrame::GetCommandChain()
{
    return {m_viewTarget, m_document, this};
}

void CProjectChildFrame::InitialUpdate()
{
    m_view->OnInitialUpdate();
}

void CProjectChildFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    try {
        if (m_document && !m_document->SaveModified()) return;
        event->accept();
        // The window goes: the frame forgets the project, then the document ends.
        if (m_frame && m_document && m_frame->GetActiveProjectDocument() == m_document) m_frame->OnProjectFrameClosing();
        if (CProjectDoc* document = std::exchange(m_document, nullptr)) {
            document->SetChildFrame(nullptr);
            document->OnCloseDocument();
        }
    } catch (...) {
        ++Vantor::FrameCloseExceptions().projectChildFrame;
    }
}
