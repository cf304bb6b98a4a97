// Command routing, the desktop's message maps. Commands keep their numeric ids. A CCommandTarget
// (view, document, child frame, main frame, application) maps ids to a command handler and to an
// update handler that sets the command's state (CCmdUI). CCommandRouter offers a command to the
// targets of its chain in order (active view, its document, its child frame, the main frame, the
// application); the first that handles it wins. An update goes to the first update handler along
// the chain; without one the command is enabled when some target handles it. A command that no
// target handles is disabled, whatever an update handler says.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// The state an update handler gives a menu item or tool bar button.
struct CCmdUI {
    explicit CCmdUI(int commandId) : id(commandId) {}
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true)
    {
        checked = on;
        checkable = true;
    }
    void SetText(const QString& newText) { text = newText; }
    void SetVisible(bool on) { visible = on; }

    int id;
    bool handled = false; // some target has an update or a command handler for it
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
    std::optional<QString> text;
    std::optional<bool> visible; // left as it is when not set
};

class CCommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    virtual ~CCommandTarget() = default;

    void OnCommand(int id, Handler handler) { m_commands[id] = std::move(handler); }
    void OnUpdate(int id, UpdateHandler handler) { m_updates[id] = std::move(handler); }

    // Runs the command when this target handles it. A target may override these to pass commands
    // on (a document handing a command to another).
    virtual bool RouteCommand(int id);
    virtual bool RouteUpdate(CCmdUI& ui);
    virtual bool HandlesCommand(int id) const { return m_commands.contains(id); }

private:
    std::unordered_map<int, Handler> m_commands;
    std::unordered_map<int, UpdateHandler> m_updates;
};

class CCommandRouter {
public:
    // The chain, in routing order; null entries are skipped.
    using Chain = std::function<std::vector<CCommandTarget*>()>;

    explicit CCommandRouter(Chain chain) : m_chain(std::move(chain)) {}

    // True when a target handled the command.
    bool Execute(int id);
    CCmdUI Update(int id);

private:
    Chain m_chain;
};
