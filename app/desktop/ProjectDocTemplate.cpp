#include "app/desktop/ProjectDocTemplate.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectChildFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

CProjectDocTemplate::CProjectDocTemplate(int32_t resourceId, CProjectDoc::FrameAccess frame,
                                         Vantor::CApplication& application)
    : CDocTemplate(resourceId, [frame, &application] { return std::make_unique<CProjectDoc>(frame, application); }),
      m_frame(std::move(frame))
{
}

std::optional<QString> CProjectDocTemplate::GetDocString(EDocString index)
{
    if (index == EDocString::FilterExt && m_pendingExtension) {
        const QString extension = *m_pendingExtension;
        m_pendingExtension.reset();
        return extension;
    }
    return CDocTemplate::GetDocString(index);
}

CDocTemplate::EConfidence CProjectDocTemplate::MatchDocType(const std::string& path, CDocument*& matching)
{
    matching = nullptr;
    if (GetResourceId() != kTemplateProject) return noAttempt;
    const EConfidence match = CDocTemplate::MatchDocType(path, matching);
    if (match != yesAlreadyOpen) return match;
    // An open file is read again into a new document.
    matching = nullptr;
    return yesAttemptNative;
}

CDocument* CProjectDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    if (CMainFrame* frame = m_frame ? m_frame() : nullptr; frame && !frame->IsGone())
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            if (!frame->IsGone()) window->close();
    return CDocTemplate::OpenDocumentFile(path, makeVisible);
}

bool CProjectDocTemplate::CreateFrame(CDocument& document)
{
    CMainFrame* frame = m_frame ? m_frame() : nullptr;
    if (!frame || frame->IsGone()) return false;
    auto& project = static_cast<CProjectDoc&>(document);
    auto* child = new CProjectChildFrame(project, frame);
    frame->MdiArea()->addSubWindow(child);
    child->hide();
    project.SetChildFrame(child);
    return true;
}

void CProjectDocTemplate::InitialUpdateFrame(CDocument& document, bool)
{
    // The window stays hidden: the opener shows it once the document is set up.
    auto& project = static_cast<CProjectDoc&>(document);
    project.SetTitle(project.GetTitle());
    project.SetModifiedFlag(project.IsModified());
    if (auto* child = static_cast<CProjectChildFrame*>(project.GetChildFrame())) child->InitialUpdate();
}
