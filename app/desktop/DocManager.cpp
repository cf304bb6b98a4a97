#include "app/desktop/DocManager.h"

#include "app/desktop/Document.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/dialogs/FileDialogText.h"
#include "app/dialogs/FileSaveProjectDialog.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"


#include <filesystem>

CZebDocManager::CZebDocManager() = default;

CZebDocManager::~CZebDocManager()
{
    CloseAllDocuments();
}

void CZebDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    docTemplate->m_manager = this;
    m_templates.push_back(std::move(docTemplate));
}

CDocTemplate* CZebDocManager::FindDocTemplate(int32_t resourceId) const
{
    std::string text;
    if (!Vantor::LoadMessage(text, resourceId)) return nullptr;
    const QStringList wanted = QString::fromStdString(text).split(QLatin1Char('\n'));
    for (const std::unique_ptr<CDocTemplate>& docTemplate : m_templates) {
        const QStringList& fields = docTemplate->GetDocStringFields();
        bool same = true;
        for (int i = 0; i < kDocStringCount && same; ++i) {
            const bool mine = i < fields.size();
            const bool theirs = i < wanted.size();
            same = mine == theirs && (!mine || fields[i] == wanted[i]);
        }
        if (same) return docTemplate.get();
    }
    return nullptr;
}

CDocument* CZebDocManager::OpenDocumentFile(const std::string& path)
{
    CDocTemplate* best = nullptr;
    CDocTemplate::EConfidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (const std::unique_ptr<CDocTemplate>& docTemplate : m_templates) {
        CDocument* matching = nullptr;
        const CDocTemplate::EConfidence match = docTemplate->MatchDocType(path, matching);
        if (match > bestMatch) {
            bestMatch = match;
            best = docTemplate.get();
            open = matching;
        }
        if (match == CDocTemplate::yesAlreadyOpen) break;
    }
    if (open) return open;
    return best ? best->OpenDocumentFile(path) : nullptr;
}

namespace {

// The filter list of a project dialog in the engine's form, built template by template.
struct SFilterList {
    QString text;
    QString defaultExtension; // without the dot
    int index = 0;            // of the default filter, from 1
    int count = 0;

    void Append(CDocTemplate* docTemplate, bool asDefault)
    {
        if (!docTemplate) return;
        const std::optional<QString> ext = docTemplate->GetDocString(EDocString::FilterExt);
        const std::optional<QString> name = docTemplate->GetDocString(EDocString::FilterName);
        if (!ext || !name || ext->isEmpty() || name->isEmpty()) return;
        if (asDefault) {
            defaultExtension = ext->mid(1);
            index = count + 1;
        }
        text += *name + QLatin1Char('|') + QLatin1Char('*') + *ext + QLatin1Char('|');
        ++count;
    }
};

} // namespace

bool CZebDocManager::DoPromptFileName(std::string& path, int32_t captionId, bool open, CDocTemplate* docTemplate)
{
    CFileSaveProjectDialog dialog(open, GetUserInterface().GetMainWindow());
    dialog.setWindowTitle(LoadResourceString(captionId));
    QString name = QString::fromStdString(path);
    const QString ext = FileExtension(name);
    SFilterList filters;
    if (docTemplate) {
        const std::optional<QString> own = docTemplate->GetDocString(EDocString::FilterExt);
        if (own && *own == QStringLiteral(".zeb")) {
            // Plain XML is offered beside the scrambled form, first and chosen for a plain file.
            const bool plainFirst = ext.compare(QStringLiteral(".xqv"), Qt::CaseInsensitive) == 0;
            filters.Append(FindDocTemplate(kTemplateProjectPlain), plainFirst);
            filters.Append(docTemplate, !plainFirst);
        } else {
            filters.Append(docTemplate, true);
        }
    } else {
        for (const std::unique_ptr<CDocTemplate>& each : m_templates) filters.Append(each.get(), filters.count == 0);
    }
    // An older binary project is proposed under the scrambled extension.
    if (filters.defaultExtension == QStringLiteral("zeb") && ext.compare(QStringLiteral(".ovk"), Qt::CaseInsensitive) == 0)
        name = ReplaceExtension(name, QStringLiteral(".zeb"));
    filters.text += LoadResourceString(kMessageAllFilesFilter) + QStringLiteral("|*.*||");

    Vantor::CApplicationConfiguration& configuration = Vantor::CApplication::GetInstance().GetConfiguration();
    dialog.SetFilterText(filters.text);
    dialog.SetFilterIndex(filters.index);
    dialog.SetDefaultExtension(filters.defaultExtension);
    dialog.SetInitialFolder(QString::fromStdString(configuration.GetProjectDirectory()));
    dialog.SetFileName(name);
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted || dialog.GetPathName().isEmpty()) return false;
    path = dialog.GetPathName().toStdString();
    configuration.SetProjectDirectory(std::filesystem::path(path).parent_path().string());
    return true;
}

bool CZebDocManager::SaveAllModified()
{
    for (const std::unique_ptr<CDocTemplate>& docTemplate : m_templates)
        for (CDocument* document : docTemplate->GetDocuments())
            if (!document->SaveModified()) return false;
    return true;
}

void CZebDocManager::CloseAllDocuments()
{
    for (const std::unique_ptr<CDocTemplate>& docTemplate : m_templates)
        for (CDocument* document : docTemplate->GetDocuments()) document->OnCloseDocument();
}
