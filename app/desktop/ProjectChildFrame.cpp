#include "app/desktop/ProjectChildFrame.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "engine/project/FrameCloseExceptions.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"

#include <QCloseEvent>
#include <QListWidget>

CProjectChildFrame::CProjectChildFrame(CProjectDoc& document, CMainFrame* frame)
    : m_document(&document), m_frame(frame), m_images(new QListWidget(this))
{
    setObjectName(QStringLiteral("projectChildFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed size, no maximise box.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_images->setObjectName(QStringLiteral("projectImages"));
    setWidget(m_images);
    resize(420, 320);
    setFixedSize(size());
    move(0, 0);
    connect(this, &QWidget::windowTitleChanged, this, [this] {
        if (m_frame) m_frame->UpdateFrameTitle();
    });
}

CProjectChildFrame::~CProjectChildFrame() = default;

std::vector<CCommandTarget*> CProjectChildFrame::GetCommandChain()
{
    return {m_viewTarget, m_document, this};
}

void CProjectChildFrame::RefreshImageList()
{
    m_images->clear();
    const auto* project = m_document ? dynamic_cast<Vantor::CProject*>(m_document->GetProject()) : nullptr;
    if (!project) return;
    for (int32_t i = 0; i < project->GetImageCount(); ++i)
        if (const Vantor::CImage* image = project->GetImageAt(i))
            m_images->addItem(QString::fromStdString(image->GetFilePath()));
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
