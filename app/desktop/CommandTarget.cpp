#include "app/desktop/CommandTarget.h"

bool CCommandTarget::RouteCommand(int id)
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end()) return false;
    // A copy: the handler may replace the map's entries.
    const Handler handler = found->second;
    handler();
    return true;
}

bool CCommandTarget::RouteUpdate(CCmdUI& ui)
{
    const auto found = m_updates.find(ui.id);
    if (found == m_updates.end()) return false;
    const UpdateHandler handler = found->second;
    handler(ui);
    return true;
}

bool CCommandRouter::Execute(int id)
{
    for (CCommandTarget* target : m_chain())
        if (target && target->RouteCommand(id)) return true;
    return false;
}

CCmdUI CCommandRouter::Update(int id)
{
    CCmdUI ui(id);
    const std::vector<CCommandTarget*> chain = m_chain();
    bool commandHandled = false;
    for (CCommandTarget* target : chain)
        if (target && target->HandlesCommand(id)) commandHandled = true;
    for (CCommandTarget* target : chain)
        if (target && target->RouteUpdate(ui)) {
            ui.handled = true;
            // An update row alone cannot make a command that nobody runs available.
            if (!commandHandled) ui.enabled = false;
            return ui;
        }
    ui.handled = ui.enabled = commandHandled;
    return ui;
}
