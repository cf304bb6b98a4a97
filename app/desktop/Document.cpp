#include "app/desktop/Document.h"

#include "app/desktop/DocManager.h"
#include "app/desktop/DocTemplate.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Messages.h"

#include <filesystem>

void CDocument::SetPathName(const std::string& path, bool addToRecentFiles)
{
    m_path = path;
    SetTitle(QString::fromStdString(std::filesystem::path(path).filename().string()));
    if (addToRecentFiles && m_template && m_template->GetDocManager())
        m_template->GetDocManager()->RecentFiles().Add(path);
}

bool CDocument::OnNewDocument()
{
    m_path.clear();
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    if (m_template) m_template->RemoveDocument(this); // ends this document
}

bool CDocument::SaveModified()
{
    if (!IsModified()) return true;
    const QString name = m_path.empty() ? m_title : QString::fromStdString(std::filesystem::path(m_path).filename().string());
    std::string text;
    Vantor::FormatMessageText(text, kMessageAskToSave, name.toStdString());
    SMessageBox box;
    box.text = QString::fromStdString(text);
    box.icon = EBoxIcon::Warning; // as the image windows ask
    box.buttons = EBoxButtons::YesNoCancel;
    box.ownedByMainWindow = true;
    switch (GetUserInterface().MessageBox(box)) {
    case kAnswerYes: return DoFileSave();
    case kAnswerNo:
        // The changes are given up: the closing that follows does not ask again.
        SetModifiedFlag(false);
        return true;
    default: return false;
    }
}

bool CDocument::DoSave(const std::string& path, bool replace)
{
    std::string name = path;
    if (name.empty() || replace) {
        // The proposal: the document's path, else its title (up to a separator) with the
        // template's extension.
        if (name.empty()) name = m_path;
        if (name.empty()) {
            name = m_title.toStdString();
            name = name.substr(0, name.find_first_of(":/\\"));
            if (m_template)
                if (const std::optional<QString> ext = m_template->GetDocString(EDocString::FilterExt)) name += ext->toStdString();
        }
        CZebDocManager* manager = m_template ? m_template->GetDocManager() : nullptr;
        if (!manager || !manager->DoPromptFileName(name, kMessageSaveAsCaption, false, m_template)) return false;
    }
    if (!OnSaveDocument(name)) return false;
    if (replace || m_path.empty()) SetPathName(name);
    SetModifiedFlag(false);
    return true;
}

bool CDocument::DoFileSave()
{
    std::error_code error;
    const bool writable = !m_path.empty() && std::filesystem::exists(m_path, error) &&
                          (std::filesystem::status(m_path, error).permissions() & std::filesystem::perms::owner_write) !=
                              std::filesystem::perms::none;
    return writable ? DoSave(m_path, false) : DoSave({}, true);
}
