#include "app/desktop/ImageChildFrame.h"

#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "engine/project/Application.h"
#include "engine/project/FrameCloseExceptions.h"

#include <QCloseEvent>

#include <utility>

CImageChildFrame::CImageChildFrame(CImageDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), m_document(&document), m_view(new CImageView(document, this))
{
    setObjectName(QStringLiteral("imageChildFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_view);
    resize(480, 360);
    OnCommand(kCommandCloseWindow, [this] { close(); });
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if ((before & Qt::WindowActive) != (now & Qt::WindowActive)) OnActivated(now & Qt::WindowActive);
            });
}

CImageChildFrame::~CImageChildFrame()
{
    // The base's destructor still reports a state change; this frame is gone by then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    if (m_view) m_view->ForgetDocument();
}

std::vector<CCommandTarget*> CImageChildFrame::GetCommandChain()
{
    return {m_document ? m_view : nullptr, m_document, this};
}

void CImageChildFrame::ForgetDocument()
{
    m_document = nullptr;
    if (m_view) m_view->ForgetDocument();
}

void CImageChildFrame::OnActivated(bool active)
{
    if (!m_document || !m_view) return;
    if (active) {
        if (m_document->IsBatchCropping()) m_view->ComputeCropSize();
        CMainFrame* frame = m_document->Frame();
        if (frame && m_document->GetApplication().IsAcquiringImages()) frame->RefreshToolBar();
    } else {
        m_view->ReleaseCropSizePane();
    }
}

void CImageChildFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    try {
        if (m_document && !m_document->SaveModified()) return;
        event->accept();
        if (CImageDoc* document = std::exchange(m_document, nullptr)) {
            m_view->ForgetDocument();
            document->SetChildFrame(nullptr);
            document->OnCloseDocument(); // ends the document
        }
    } catch (...) {
        ++Vantor::FrameCloseExceptions().imageChildFrame;
    }
}
