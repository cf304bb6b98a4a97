#include "app/desktop/HtmlPreviewDocTemplate.h"

#include "app/desktop/HtmlPreview.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDocTemplate.h"

#include <QMdiArea>

#include <memory>
#include <utility>

CHtmlPreviewDocTemplate::CHtmlPreviewDocTemplate(FrameAccess frame, HtmlBrowserFactory browsers)
    : CDocTemplate(kTemplateHtmlPreview, [] { return std::make_unique<CHtmlPreviewDoc>(); }),
      m_frame(std::move(frame)), m_browsers(std::move(browsers))
{
}

CDocTemplate::EConfidence CHtmlPreviewDocTemplate::MatchDocType(const std::string&, CDocument*& matching)
{
    matching = nullptr;
    return noAttempt;
}

bool CHtmlPreviewDocTemplate::CreateFrame(CDocument& document)
{
    CMainFrame* frame = m_frame ? m_frame() : nullptr;
    if (!frame || frame->IsGone()) return false;
    auto& preview = static_cast<CHtmlPreviewDoc&>(document);
    auto view = std::make_unique<CHtmlPreviewView>(m_browsers);
    if (!view->HasBrowser()) return false;
    auto* child = new CHtmlPreviewChildFrame(preview, view.release());
    frame->MdiArea()->addSubWindow(child);
    child->hide();
    preview.SetChildFrame(child);
    return true;
}
