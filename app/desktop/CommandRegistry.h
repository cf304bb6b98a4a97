// CCommandRegistry: one QAction per command id for a window and its menus and tool bars. Triggering
// an action runs the command through the router; Update* apply the router's command states (enabled,
// checked, text) to the actions. Actions get their text, shortcut and icon when menus and tool bars
// are built from the language bundle (MenuResources.h). No window connects triggered on its own.
#pragma once

#include "app/desktop/CommandTarget.h"

#include <QObject>

#include <map>

class QAction;
class QMenu;
class QToolBar;

class CCommandRegistry : public QObject {
public:
    CCommandRegistry(CCommandRouter& router, QObject* parent);

    // The command's action, made on first use.
    QAction* Action(int id);
    // Null when none was made.
    QAction* Find(int id) const;
    // The command's id; 0 for an action that is not a command's.
    static int CommandId(const QAction* action);

    // A command nobody handles is disabled, or left as it is without disableIfNoHandler.
    void UpdateAction(int id, bool disableIfNoHandler = true);
    // The command actions of the menu itself (sub-menus update when they open).
    void UpdateMenu(QMenu* menu);
    void UpdateToolBar(QToolBar* toolBar, bool disableIfNoHandler = true);
    // Every action made so far.
    void UpdateAll();

    CCommandRouter& Router() { return m_router; }

private:
    CCommandRouter& m_router;
    std::map<int, QAction*> m_actions; // children of this object
};
