/*
 * Connects image documents to child windows of the main frame. The factory asks the template for a
 * document with an empty path; CreateFrame gives a document its child window, and
 * InitialUpdateFrame prepares the view in it. The frame is looked up at each CreateFrame, which
 * fails when there is none.
 */
#include "app/desktop/ImageDocTemplate.h"

#include "app/desktop/ImageChildFrame.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDocTemplate.h"

#include <QMdiArea>

// The lambda copies frame because the base is built before m_frame takes it by move. The
// application is held by reference and must outlive the template.
CImageDocTemplate::CImageDocTemplate(CImageDoc::FrameAccess frame, Vantor::CApplication& application)
    : CDocTemplate(kTemplateImage, [frame, &application] { return std::make_unique<CImageDoc>(frame, application); }),
      m_frame(std::move(frame))
{
}

CDocTemplate::EConfidence CImageDocTemplate::MatchDocType(const std::string&, CDocument*& matching)
{
    matching = nullptr;
    return noAttempt;
}

bool CImageDocTemplate::CreateFrame(CDocument& document)
{
    CMainFrame* frame = m_frame ? m_frame() : nullptr;
    if (!frame || frame->IsGone()) return false;
    auto& image = static_cast<CImageDoc&>(document);
    auto* child = new CImageChildFrame(image);
    frame->MdiArea()->addSubWindow(child);
    child->hide();
    image.SetChildFrame(child);
    return true;
}

void CImageDocTemplate::InitialUpdateFrame(CDocument& document, bool)
{
    // The window stays hidden: the document shows it once its image is loaded.
    auto& image = static_cast<CImageDoc&>(document);
    if (CImageView* view = image.GetFirstView()) view->OnInitialUpdate();
}

ImageWindowFactory MakeImageWindowFactory(CDocTemplate& imageTemplate)
{
    return [&imageTemplate]() -> IImageWindow* {
        return dynamic_cast<CImageDoc*>(imageTemplate.OpenDocumentFile(std::string(), true));
    };
}
