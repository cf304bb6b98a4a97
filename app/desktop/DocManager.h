// CZebDocManager: the desktop's document templates in their order, the recent files, and the
// file-name prompt of documents (open and save dialogs through the user-interface service).
#pragma once

#include "app/desktop/DocTemplate.h"
#include "app/desktop/RecentFileList.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CDocument;

inline constexpr int32_t kMessageOpenCaption = 10986;
inline constexpr int32_t kMessageAllFilesFilter = 10987;

class CZebDocManager {
public:
    CZebDocManager();
    ~CZebDocManager();

    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetTemplates() const { return m_templates; }
    // The first template whose seven document strings equal the fields of the string resource id
    // (a field one side has and the other lacks differs); null when none or no such resource.
    CDocTemplate* FindDocTemplate(int32_t resourceId) const;
    // The file in the template that takes it best (an open document of the file when one holds
    // it); null when no template takes it or it could not be read.
    CDocument* OpenDocumentFile(const std::string& path);

    // The project file dialog (CFileSaveProjectDialog) through the user-interface service: the
    // template's filter (for the scrambled template the plain one first, chosen for a ".xqv" name;
    // ".ovk" proposed as ".zeb"), without template every template's; "All files" last. It starts
    // in the configuration's project folder and stores the chosen file's folder there.
    // path: the proposed name in, the chosen one out. False when cancelled.
    bool DoPromptFileName(std::string& path, int32_t captionId, bool open, CDocTemplate* docTemplate);
    // Every document's save question; false as soon as one is cancelled.
    bool SaveAllModified();
    void CloseAllDocuments();

    CRecentFileList& RecentFiles() { return m_recentFiles; }

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    CRecentFileList m_recentFiles;
};
