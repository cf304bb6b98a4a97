#include "app/desktop/HtmlPreview.h"

#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/desktop/WindowCommands.h"
#include "app/widgets/LinkOpener.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <utility>

CHtmlPreviewDoc::~CHtmlPreviewDoc()
{
    if (m_frame) m_frame->ForgetDocument();
}

void CHtmlPreviewDoc::SetTitle(const QString& title)
{
    CDocument::SetTitle(title);
    if (m_frame) m_frame->setWindowTitle(title);
}

void CHtmlPreviewDoc::OnCloseDocument()
{
    m_frame = nullptr;
    CDocument::OnCloseDocument(); // ends this document
}

void CHtmlPreviewDoc::SetChildFrame(CHtmlPreviewChildFrame* frame)
{
    m_frame = frame;
    if (frame) frame->setWindowTitle(GetTitle());
}

CHtmlPreviewView* CHtmlPreviewDoc::GetFirstView() const
{
    return m_frame ? m_frame->GetView() : nullptr;
}

CHtmlPreviewView::CHtmlPreviewView(const HtmlBrowserFactory& factory, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("htmlPreviewView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (factory) m_browser = factory(this, [](const std::string& target) { FollowLinkTarget(target); });
    if (m_browser) layout->addWidget(m_browser->GetWidget());
    for (int id : {kCommandFilePrint, kCommandFilePrintDirect, kCommandFilePrintPreview, kCommandPrintSetup,
                   Command::kZoomToFitAll, Command::kZoomOutAll, Command::kZoomInAll})
        OnUpdate(id, [](CCmdUI& ui) { ui.Enable(false); });
}

bool CHtmlPreviewView::Navigate(const std::string& path)
{
    if (!m_browser) return false;
    m_browser->Navigate(QString::fromStdString(path));
    return true;
}

CHtmlPreviewChildFrame::CHtmlPreviewChildFrame(CHtmlPreviewDoc& document, CHtmlPreviewView* view, QWidget* parent)
    : QMdiSubWindow(parent), m_document(&document), m_view(view)
{
    setObjectName(QStringLiteral("htmlPreviewChildFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_view);
    resize(640, 480);
}

CHtmlPreviewChildFrame::~CHtmlPreviewChildFrame()
{
    EndDocument(); // a frame deleted with the main window
}

void CHtmlPreviewChildFrame::DestroyWindow()
{
    EndDocument();
    hide();
    deleteLater();
}

void CHtmlPreviewChildFrame::closeEvent(QCloseEvent* event)
{
    EndDocument();
    event->accept();
}

void CHtmlPreviewChildFrame::EndDocument()
{
    if (CHtmlPreviewDoc* document = std::exchange(m_document, nullptr)) document->OnCloseDocument();
}
