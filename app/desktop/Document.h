// CDocument: a document of the desktop (the framework's manner): its file path, title and modified
// flag, the template that made it, the standard save question and the save steps. A subclass
// reads and writes its file (OnOpenDocument, OnSaveDocument; false when the step failed and the
// user was told). A document belongs to its template; OnCloseDocument ends it. Main thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class CDocTemplate;

inline constexpr int32_t kMessageAskToSave = 10984;
inline constexpr int32_t kMessageSaveAsCaption = 10985;

class CDocument {
public:
    virtual ~CDocument() = default;

    const std::string& GetPathName() const { return m_path; }
    // The path and, from its file name, the title; the file goes to the recent files.
    void SetPathName(const std::string& path, bool addToRecentFiles = true);
    void ClearPathName() { m_path.clear(); }
    const QString& GetTitle() const { return m_title; }
    virtual void SetTitle(const QString& title) { m_title = title; }
    bool IsModified() const { return m_modified; }
    virtual void SetModifiedFlag(bool modified) { m_modified = modified; }
    CDocTemplate* GetDocTemplate() const { return m_template; }

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path) = 0;
    virtual bool OnSaveDocument(const std::string& path) = 0;
    // The document ends: its template destroys it (nothing of it may be used afterwards).
    virtual void OnCloseDocument();

    // The standard question for a modified document: Yes saves (a failed save answers false), No
    // gives the changes up, Cancel answers false.
    virtual bool SaveModified();
    // Saves under path; an empty path or replace asks for a name first (replace: the document
    // takes the new path). False when the user cancelled or the save failed.
    bool DoSave(const std::string& path, bool replace = true);
    // Save: under the document's path, or asking for a name when it has none.
    bool DoFileSave();

private:
    friend class CDocTemplate;

    CDocTemplate* m_template = nullptr;
    std::string m_path;
    QString m_title;
    bool m_modified = false;
};
