#include "app/desktop/DocManager.h"

#include "app/desktop/Document.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Messages.h"

#include <QFileInfo>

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

bool CZebDocManager::DoPromptFileName(std::string& path, int32_t captionId, bool open, CDocTemplate* docTemplate)
{
    SFileDialog dialog;
    dialog.save = !open;
    dialog.caption = LoadResourceString(captionId);
    if (docTemplate) {
        const std::optional<QString> name = docTemplate->GetDocString(EDocString::FilterName);
        const std::optional<QString> ext = docTemplate->GetDocString(EDocString::FilterExt);
        if (name && ext && !name->isEmpty() && !ext->isEmpty()) {
            // The filter's name carries its own pattern; with another extension it gets that one.
            const QString pattern = QStringLiteral("*") + *ext;
            dialog.filters << (name->contains(pattern) ? *name : *name + QStringLiteral(" (") + pattern + QLatin1Char(')'));
            dialog.defaultSuffix = ext->mid(1);
        }
    }
    dialog.filters << LoadResourceString(kMessageAllFilesFilter);
    const std::filesystem::path proposed(path);
    dialog.folder = QString::fromStdString(proposed.parent_path().string());
    dialog.path = QString::fromStdString(proposed.string());
    if (!dialog.defaultSuffix.isEmpty() && !proposed.empty()) {
        // The proposed name takes the dialog's extension.
        const QFileInfo info(dialog.path);
        const QString base = info.completeSuffix().isEmpty() ? dialog.path : dialog.path.left(dialog.path.size() - info.suffix().size() - 1);
        dialog.path = base + QLatin1Char('.') + dialog.defaultSuffix;
    }
    if (!GetUserInterface().GetFileName(dialog)) return false;
    path = dialog.path.toStdString();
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

QStringList ToFileDialogFilters(const QString& filterText)
{
    QStringList filters;
    const QStringList parts = filterText.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QStringLiteral("*.*")) patterns = QStringLiteral("*");
        filters << (parts[i].contains(QLatin1Char('(')) ? parts[i].section(QLatin1Char('('), 0, 0).trimmed() : parts[i]) +
                       QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}
