// CProjectDoc: the project window's document. It holds the engine project; opening and saving go
// through the engine application object by path (the file is replaced as a whole). Reading errors
// are shown and fail the open; warnings open the project only when the user answers 10222 with
// yes. Save errors are shown and leave the document modified at its old path. Save on an older
// binary file (.ovk) asks for a new name; a project never saved proposes ".xqv".
//
// Its save question asks first about the result image documents (through the frame's image
// windows) and, when the user cancels at the project's own question, puts their modified flags
// back. Commands: Save (57603) and Save As (57604).
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/Document.h"
#include "app/desktop/FrameSeams.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/Project.h"

#include <QPointer>

#include <functional>

class CMainFrame;
class CProjectChildFrame;

namespace Vantor {
class CApplication;
}

inline constexpr int kCommandFileSave = 57603;
inline constexpr int kCommandFileSaveAs = 57604;

class CProjectDoc : public CDocument, public IProjectDocument, public CCommandTarget {
public:
    using FrameAccess = std::function<CMainFrame*()>;

    CProjectDoc(FrameAccess frame, Vantor::CApplication& application);
    ~CProjectDoc() override;

    // IProjectDocument (SetModifiedFlag and SaveModified serve both bases).
    Vantor::IProject* GetProject() override { return m_project.Get(); }
    void SetModifiedFlag(bool modified) override;
    bool SaveModified() override;
    IProjectView* GetView() override { return m_view; }
    IProjectChildFrame* GetChildFrame() override;

    void SetProject(Vantor::IProject* project);
    void SetChildFrame(CProjectChildFrame* frame);
    void SetView(IProjectView* view) { m_view = view; }
    void SetTitle(const QString& title) override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    void OnCloseDocument() override;

    void OnFileSave();
    void OnFileSaveAs();

private:
    CMainFrame* Frame() const;
    void RefreshToolBarWhileAcquiring();
    void ProposePlainXml();

    FrameAccess m_frame;
    Vantor::CApplication& m_application;
    Vantor::CSmartPtr<Vantor::IProject> m_project;
    QPointer<CProjectChildFrame> m_childFrame;
    IProjectView* m_view = nullptr;
};

// Gives the main frame's active project document its modified flag (nothing without one).
void MarkActiveProjectModified(CMainFrame* frame);
