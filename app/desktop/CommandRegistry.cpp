#include "app/desktop/CommandRegistry.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

constexpr char kCommandProperty[] = "commandId";

} // namespace

CCommandRegistry::CCommandRegistry(CCommandRouter& router, QObject* parent) : QObject(parent), m_router(router) {}

QAction* CCommandRegistry::Action(int id)
{
    if (QAction* found = Find(id)) return found;
    auto* action = new QAction(this);
    action->setProperty(kCommandProperty, id);
    connect(action, &QAction::triggered, this, [this, id] { m_router.Execute(id); });
    m_actions[id] = action;
    return action;
}

QAction* CCommandRegistry::Find(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

int CCommandRegistry::CommandId(const QAction* action)
{
    return action ? action->property(kCommandProperty).toInt() : 0;
}

void CCommandRegistry::UpdateAction(int id, bool disableIfNoHandler)
{
    QAction* action = Find(id);
    if (!action) return;
    const CCmdUI ui = m_router.Update(id);
    if (!ui.handled && !disableIfNoHandler) return;
    action->setEnabled(ui.enabled);
    if (ui.checkable != action->isCheckable()) action->setCheckable(ui.checkable);
    if (ui.checkable && action->isChecked() != ui.checked) action->setChecked(ui.checked);
    if (ui.text && action->text() != *ui.text) action->setText(*ui.text);
    if (ui.visible && action->isVisible() != *ui.visible) action->setVisible(*ui.visible);
}

void CCommandRegistry::UpdateMenu(QMenu* menu)
{
    if (!menu) return;
    for (QAction* action : menu->actions())
        if (const int id = CommandId(action)) UpdateAction(id);
}

void CCommandRegistry::UpdateToolBar(QToolBar* toolBar, bool disableIfNoHandler)
{
    if (!toolBar) return;
    for (QAction* action : toolBar->actions())
        if (const int id = CommandId(action)) UpdateAction(id, disableIfNoHandler);
}

void CCommandRegistry::UpdateAll()
{
    for (const auto& [id, action] : m_actions) UpdateAction(id);
}
