// CProjectView: the single view of a project window: the project manager, a tabbed sheet of the
// pages of the project's type (from the page factory, ProjectViewPage.h), and below it the
// picture strip (bitmap 142) and a help button (text 10128, command 32813: the active page's help
// topic, its template id + 0x20000).
//
// The sheet is built on creation and rebuilt when the frame asks (a language change, a new
// project): the pages of the document's project, else of the frame's active project; page 1 ends
// up in front. The window is sized to the first sheet once; later rebuilds keep its size.
//
// Commands: every command goes to the pages first, in sheet order, and stops at the first page
// that runs it; then the view's own (page help; the print commands always disabled); the
// document's Save and Save As follow in the child frame's chain. Change hints go to every page;
// the frame checks every page before a run (ValidatePages). Right-click: menu 161 whose commands
// go to the main frame.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/FrameSeams.h"
#include "app/desktop/ProjectViewPage.h"
#include "app/desktop/WindowCommands.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CMainFrame;
class QLabel;
class QPushButton;
class QTabWidget;

inline constexpr int kCommandPageHelp = 32813;
inline constexpr int kTextPageHelpButton = 10128;
inline constexpr int kBitmapProjectView = 142;
inline constexpr int kMenuProjectPages = 161;
inline constexpr uint32_t kPageHelpOffset = 0x20000;

namespace Vantor {
class IProject;
}

class CProjectView : public QWidget, public IProjectView, public CCommandTarget {
public:
    // The project of the view's document (null: none, or no document; the frame's active project
    // is shown then).
    using DocumentProject = std::function<Vantor::IProject*()>;

    CProjectView(DocumentProject documentProject, CMainFrame* frame, QWidget* parent = nullptr);
    ~CProjectView() override;

    // Builds the sheet (once the view is the widget of its window).
    void Create() { BuildPropertySheet(); }
    // After the document was set up: the sheet when there was no project at creation.
    void OnInitialUpdate();

    // IProjectView.
    bool ValidatePages() override;
    void RefreshPages(int hint) override;
    void RebuildPages() override { BuildPropertySheet(); }

    void BuildPropertySheet();
    void OnPageHelp();

    // Pages first, then the view's own handlers.
    bool RouteCommand(int id) override;
    bool RouteUpdate(CCmdUI& ui) override;
    bool HandlesCommand(int id) const override;

    QTabWidget* GetSheet() const { return m_sheet; }
    QPushButton* GetHelpButton() const { return m_helpButton; }
    const std::vector<IProjectPage*>& GetPages() const { return m_pages; }
    bool IsSized() const { return m_sized; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Vantor::CProject* Project() const;
    void SizeWindowOnce();

    DocumentProject m_documentProject;
    QPointer<CMainFrame> m_frame;
    QTabWidget* m_sheet = nullptr;
    QPushButton* m_helpButton = nullptr;
    QLabel* m_picture = nullptr;
    std::vector<IProjectPage*> m_pages; // owned by the sheet's widgets
    bool m_sized = false;
};

// Menu 161 at the screen point, its commands going to the main frame; nothing without a frame.
void ShowProjectContextMenu(CMainFrame* frame, QWidget* owner, const QPoint& globalPosition);
