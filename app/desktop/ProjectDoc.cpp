#include "app/desktop/ProjectDoc.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectChildFrame.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/services/ShowError.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Error.h"
#include "engine/project/Application.h"
#include "engine/project/Project.h"

#include <QString>

namespace {

bool HasExtension(const std::string& path, const char* extension)
{
    return QString::fromStdString(path).endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

} // namespace

CProjectDoc::CProjectDoc(FrameAccess frame, Vantor::CApplication& application)
    : m_frame(std::move(frame)), m_application(application)
{
    OnCommand(kCommandFileSave, [this] { OnFileSave(); });
    OnCommand(kCommandFileSaveAs, [this] { OnFileSaveAs(); });
}

CProjectDoc::~CProjectDoc() = default;

CMainFrame* CProjectDoc::Frame() const
{
    return m_frame ? m_frame() : nullptr;
}

void CProjectDoc::SetProject(Vantor::IProject* project)
{
    m_project = project;
}

void CProjectDoc::SetChildFrame(CProjectChildFrame* frame)
{
    m_childFrame = frame;
}

IProjectChildFrame* CProjectDoc::GetChildFrame()
{
    return m_childFrame.data();
}

void CProjectDoc::SetModifiedFlag(bool modified)
{
    CDocument::SetModifiedFlag(modified);
    if (m_childFrame) m_childFrame->setWindowModified(modified);
}

void CProjectDoc::SetTitle(const QString& title)
{
    CDocument::SetTitle(title);
    if (m_childFrame) m_childFrame->setWindowTitle(title + QStringLiteral("[*]"));
}

bool CProjectDoc::OnOpenDocument(const std::string& path)
{
    Vantor::CError report;
    m_project = m_application.OpenProject(path, report);
    const bool goOn = ShowError(&report, true);
    if (!goOn || !m_project) {
        m_project = nullptr;
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CProjectDoc::OnSaveDocument(const std::string& path)
{
    if (!m_project) return false;
    Vantor::CError report;
    m_application.SaveProject(path, *m_project, report);
    const bool failed = report.HasErrors();
    ShowError(&report, false);
    return !failed;
}

bool CProjectDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return false;
    RefreshToolBarWhileAcquiring();
    return true;
}

void CProjectDoc::OnCloseDocument()
{
    RefreshToolBarWhileAcquiring();
    if (CProjectChildFrame* child = m_childFrame.data()) {
        m_childFrame = nullptr;
        child->SetViewTarget(nullptr);
        child->ForgetDocument();
        child->close();
    }
    CDocument::OnCloseDocument(); // ends this document
}

void CProjectDoc::RefreshToolBarWhileAcquiring()
{
    if (!m_application.IsAcquiringImages() || Vantor::MustQuit()) return;
    if (CMainFrame* frame = Frame()) frame->RefreshToolBar();
}

bool CProjectDoc::SaveModified()
{
    CMainFrame* frame = Frame();
    if (Vantor::MustQuit() || !frame || frame->IsGone()) return true;
    IImageWindows* images = frame->GetImageWindows();
    const std::vector<bool> noted = images ? images->GetImageDocModifiedFlags() : std::vector<bool>();
    if (images && !images->SaveModifiedImageDocs()) return false;
    if (CDocument::SaveModified()) return true;
    if (images) images->RestoreImageDocModifiedFlags(noted);
    return false;
}

void CProjectDoc::ProposePlainXml()
{
    if (auto* docTemplate = dynamic_cast<CProjectDocTemplate*>(GetDocTemplate()))
        docTemplate->SetFilterExtensionOnce(QStringLiteral(".xqv"));
}

void CProjectDoc::OnFileSave()
{
    // The older binary format is never written: a new name first.
    if (HasExtension(GetPathName(), ".ovk")) {
        DoSave({}, true);
        return;
    }
    if (GetPathName().empty()) ProposePlainXml();
    DoFileSave();
}

void CProjectDoc::OnFileSaveAs()
{
    if (GetPathName().empty()) ProposePlainXml();
    DoSave({}, true);
}

void MarkActiveProjectModified(CMainFrame* frame)
{
    if (!frame || frame->IsGone()) return;
    if (IProjectDocument* document = frame->GetActiveProjectDocument()) document->SetModifiedFlag(true);
}
