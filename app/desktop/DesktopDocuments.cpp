#include "app/desktop/DesktopDocuments.h"

#include "app/desktop/HtmlBrowserLibrary.h"
#include "app/desktop/HtmlPreviewDocTemplate.h"
#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectChildFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/dialogs/ZebFileDialog.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/WaitCursor.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "engine/project/Image.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectBase.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>

#include <filesystem>

namespace {


} // namespace

bool IsProjectFileName(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    for (const char* extension : {".xqv", ".zeb", ".ovk"})
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return true;
    return false;
}

CDesktopDocuments::CDesktopDocuments(Vantor::CApplication& application) : m_application(application) {}

CDesktopDocuments::~CDesktopDocuments() = default;

void CDesktopDocuments::InitDocTemplates()
{
    const CProjectDoc::FrameAccess frame = [this] { return m_frame; };
    for (int32_t id : {kTemplateProjectPlain, kTemplateProjectBinary, kTemplateProject})
        m_manager.AddDocTemplate(std::make_unique<CProjectDocTemplate>(id, frame, m_application));
    m_manager.AddDocTemplate(std::make_unique<CImageDocTemplate>(frame, m_application));
    // The preview's browser control comes from the web view library, loaded on the first preview.
    m_manager.AddDocTemplate(std::make_unique<CHtmlPreviewDocTemplate>(frame, LibraryHtmlBrowserFactory()));
}

CDocTemplate* CDesktopDocuments::GetProjectDocTemplate() const
{
    return FindDocTemplate(kTemplateProject);
}

CDocument* CDesktopDocuments::ActiveProjectDocument() const
{
    if (!m_frame || m_frame->IsGone()) return nullptr;
    return dynamic_cast<CProjectDoc*>(m_frame->GetActiveProjectDocument());
}

bool CDesktopDocuments::QueryCloseProject()
{
    return !m_frame || m_frame->QueryCloseProject();
}

CProjectDoc* CDesktopDocuments::NewProjectDocument()
{
    CDocTemplate* docTemplate = GetProjectDocTemplate();
    return docTemplate ? dynamic_cast<CProjectDoc*>(docTemplate->OpenDocumentFile({})) : nullptr;
}

CDocument* CDesktopDocuments::OpenDocumentFile(const std::string& path)
{
    if (!QueryCloseProject()) return ActiveProjectDocument();
    return OpenProjectFile(path);
}

CDocument* CDesktopDocuments::OpenProjectFile(const std::string& path)
{
    CWaitCursor wait;
    if (!IsProjectFileName(path) || !m_frame || m_frame->IsGone()) return ActiveProjectDocument();
    auto* document = dynamic_cast<CProjectDoc*>(m_manager.OpenDocumentFile(path));
    if (!document) return nullptr;
    m_frame->SetActiveProjectDocument(document);
    Vantor::IProject* project = document->GetProject();
    if (!project) {
        m_frame->CloseProject();
        return nullptr;
    }
    if (const auto* base = dynamic_cast<const Vantor::CProject*>(project); base && base->GetImageCount() > 0)
        if (const Vantor::CImage* first = base->GetImageAt(0))
            m_application.GetConfiguration().SetImageDirectory(
                std::filesystem::path(first->GetFilePath()).parent_path().string());
    if (m_application.IsAcquiringImages()) m_frame->RefreshToolBar();
    document->SetModifiedFlag(project->GetModifiedWhileLoading());
    if (IProjectChildFrame* child = document->GetChildFrame()) {
        QMdiSubWindow* window = child->GetWindow();
        window->move(0, 0);
        window->show();
        m_frame->MdiArea()->setActiveSubWindow(window);
    }
    m_frame->UpdateFrameTitle();
    m_frame->ArmScheduledExecution();
    return document;
}

void CDesktopDocuments::OnFileOpen()
{
    if (!QueryCloseProject()) return;
    Vantor::CApplicationConfiguration& configuration = m_application.GetConfiguration();
    configuration.LinkDirectories();
    CZebFileDialog dialog(true, QStringLiteral("zeb"), QString(), CZebFileDialog::kOverwritePrompt,
                          LoadResourceString(kMessageOpenFilter), GetUserInterface().GetMainWindow());
    dialog.setWindowTitle(LoadResourceString(kMessageOpenCaption));
    dialog.SetInitialFolder(QString::fromStdString(configuration.GetProjectDirectory()));
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted || dialog.GetPathName().isEmpty()) return;
    const std::string path = dialog.GetPathName().toStdString();
    if (!IsProjectFileName(path)) {
        MessageBoxById(kMessageNotAProject, 0, EBoxIcon::Warning);
        return;
    }
    configuration.SetProjectDirectory(std::filesystem::path(path).parent_path().string());
    OpenProjectFile(path);
}

void CDesktopDocuments::OnNewProject(const std::function<uint32_t()>& chooseType)
{
    if (!m_frame || !chooseType) return;
    m_frame->NewProject([&chooseType] { return int(chooseType()); },
                        [this](Vantor::IProject* project) { return NewDocumentOfProject(project); });
}

IProjectDocument* CDesktopDocuments::NewDocumentOfProject(Vantor::IProject* project)
{
    if (!m_frame || m_frame->IsGone()) return nullptr;
    const Vantor::CSmartPtr<Vantor::IProject> hold(project);
    CProjectDoc* document = NewProjectDocument();
    if (!document) return nullptr;
    document->SetProject(project);
    m_frame->SetCurrentProject(nullptr);
    m_frame->SetActiveProjectDocument(document);
    if (IProjectChildFrame* child = document->GetChildFrame()) {
        static_cast<CProjectChildFrame*>(child)->InitialUpdate();
        child->GetWindow()->move(0, 0);
    }
    document->SetModifiedFlag(true);
    return document;
}

bool CDesktopDocuments::SaveAllModified()
{
    if (!m_manager.SaveAllModified()) return false;
    if (Vantor::CTileMemoryManager* manager = m_application.GetTileMemoryManager()) manager->StopSaving();
    return true;
}

void CDesktopDocuments::MapCommands(CCommandTarget& target)
{
    target.OnCommand(kCommandFileOpen, [this] { OnFileOpen(); });
    for (int i = 0; i < 4; ++i) {
        target.OnCommand(kCommandFileMru1 + i, [this, i] {
            const std::vector<std::string>& files = m_manager.RecentFiles().GetFiles();
            if (size_t(i) < files.size()) OpenDocumentFile(std::string(files[size_t(i)]));
        });
        // One entry per recent file; with none, the first shows greyed under its own text.
        target.OnUpdate(kCommandFileMru1 + i, [this, i](CCmdUI& ui) {
            const std::vector<std::string>& files = m_manager.RecentFiles().GetFiles();
            const bool listed = size_t(i) < files.size();
            ui.Enable(listed);
            ui.SetVisible(listed || i == 0);
            ui.SetText(listed ? QStringLiteral("&%1 %2")
                                    .arg(i + 1)
                                    .arg(QFileInfo(QString::fromStdString(files[size_t(i)])).fileName())
                              : LoadResourceString(kCommandFileMru1));
        });
    }
}
