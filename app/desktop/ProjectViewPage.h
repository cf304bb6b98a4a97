// What the project view needs of a page of its sheet, and where its pages come from. The pages
// themselves (app/pages) use the main frame, so the view cannot name them: the program installs a
// page factory (SetProjectPageFactory) that makes the pages of a project's type in sheet order.
// Without a factory a project window shows no pages.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CCommandTarget;
class CMainFrame;
class QWidget;

namespace Vantor {
class CProject;
}

class IProjectPage {
public:
    virtual ~IProjectPage() = default;

    // The page's widget; the sheet takes it over.
    virtual QWidget* GetPageWidget() = 0;
    virtual QString GetCaption() const = 0;
    // The dialog template the page is made from (its help topic is this + 0x20000).
    virtual int GetTemplateId() const = 0;
    // One of the change hints of FrameSeams.h.
    virtual void OnProjectChanged(int hint) = 0;
    // The page's checks; false when one failed (the page told the user).
    virtual bool ValidatePage() = 0;
    // Commands offered to the page before anybody else (a command it runs stops there).
    virtual CCommandTarget& GetCommandTarget() = 0;
};

using ProjectPages = std::vector<std::unique_ptr<IProjectPage>>;
// The pages of the project's type, in sheet order (none for an unknown type).
using ProjectPageFactory = std::function<ProjectPages(Vantor::CProject& project, CMainFrame* frame)>;

// Process-wide, set once by the program (tests set their own); null removes it.
void SetProjectPageFactory(ProjectPageFactory factory);
const ProjectPageFactory& GetProjectPageFactory();
// The help of a help id (the program opens its help page); null: none.
void SetProjectHelp(std::function<void(uint32_t helpId)> help);
