// CDesktopDocuments: the application's side of the documents: the document manager with the five
// templates in their order (111, 110, 107 the project; 108 image windows; 109 the HTML preview),
// opening project files (File Open, command line, recent files, the file manager, drops) one at a
// time, new project documents, and the save questions of every document.
//
// Opening a file: the open project's save question first (Cancel keeps it); a name without one of
// the project extensions (.xqv, .zeb, .ovk, any case) opens nothing and keeps the project; File
// Open says so (10586). A file that cannot be read opens no window. An open project becomes the
// frame's active project document, shown at the top left, and its scheduled run is armed.
#pragma once

#include "app/desktop/DocManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCommandTarget;
class CDocument;
class CMainFrame;
class CProjectDoc;
class IProjectDocument;

namespace Vantor {
class CApplication;
class IProject;
}

inline constexpr int32_t kMessageOpenFilter = 10585;
inline constexpr int32_t kMessageNotAProject = 10586;
inline constexpr int kCommandFileOpen = 57601;
inline constexpr int kCommandFileMru1 = 57616;

class CDesktopDocuments {
public:
    explicit CDesktopDocuments(Vantor::CApplication& application);
    ~CDesktopDocuments();

    // The frame the documents open in (null: none yet, or gone).
    void SetMainFrame(CMainFrame* frame) { m_frame = frame; }
    CMainFrame* GetMainFrame() const { return m_frame; }

    void InitDocTemplates();
    void LoadRecentFiles() { m_manager.RecentFiles().Load(); }
    CZebDocManager& GetDocManager() { return m_manager; }
    CDocTemplate* FindDocTemplate(int32_t resourceId) const { return m_manager.FindDocTemplate(resourceId); }
    CDocTemplate* GetProjectDocTemplate() const;

    // A new, untitled project document of template 107 (null when none could be made).
    CProjectDoc* NewProjectDocument();
    // The command line, the file manager, drops and the recent files.
    CDocument* OpenDocumentFile(const std::string& path);
    CDocument* OpenProjectFile(const std::string& path);
    // File Open (57601).
    void OnFileOpen();
    // The frame's New Project with this type choice and these documents (CMainFrame::NewProject).
    void OnNewProject(const std::function<uint32_t()>& chooseType);
    // A new project document of the project, made the active one with its pages built and marked
    // modified; null when none could be made.
    IProjectDocument* NewDocumentOfProject(Vantor::IProject* project);
    // Every document's save question; true when all may close.
    bool SaveAllModified();
    // File Open and the recent files as commands of the application's target.
    void MapCommands(CCommandTarget& target);

private:
    CDocument* ActiveProjectDocument() const;
    bool QueryCloseProject();

    Vantor::CApplication& m_application;
    CMainFrame* m_frame = nullptr;
    CZebDocManager m_manager;
};

// True when the name ends in one of the project extensions (any case).
bool IsProjectFileName(const std::string& path);
