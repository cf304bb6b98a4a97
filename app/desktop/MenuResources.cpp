#include "app/desktop/MenuResources.h"

#include "app/desktop/CommandRegistry.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/BitmapResources.h"
#include "engine/foundation/ResourceModule.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <sstream>
#include <string>

namespace {

// One line's words, comments dropped.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool Number(const std::string& word, int& value)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(word);
    return true;
}

QString ToolTip(QString text)
{
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

void AddEntries(QMenu& menu, const std::vector<SMenuEntry>& entries, CCommandRegistry& registry)
{
    for (const SMenuEntry& entry : entries) {
        if (entry.kind == SMenuEntry::kSeparator) {
            menu.addSeparator();
        } else if (entry.kind == SMenuEntry::kPopup) {
            QMenu* sub = menu.addMenu(LoadResourceString(entry.textId));
            AddEntries(*sub, entry.children, registry);
            QObject::connect(sub, &QMenu::aboutToShow, &registry, [sub, &registry] { registry.UpdateMenu(sub); });
        } else {
            QAction* action = registry.Action(entry.commandId);
            const QString text = LoadResourceString(entry.textId);
            action->setText(text);
            action->setToolTip(ToolTip(text));
            action->setShortcut(QKeySequence(entry.shortcut, QKeySequence::PortableText));
            menu.addAction(action);
        }
    }
}

} // namespace

bool ParseMenu(std::string_view text, std::vector<SMenuEntry>& entries)
{
    entries.clear();
    std::vector<std::vector<SMenuEntry>*> open{&entries};
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        SMenuEntry entry;
        const std::string& keyword = words[0];
        if (keyword == "end") {
            if (open.size() < 2) return false;
            open.pop_back();
            continue;
        }
        if (keyword == "separator") {
            entry.kind = SMenuEntry::kSeparator;
        } else if (keyword == "popup" && words.size() == 2 && Number(words[1], entry.textId)) {
            entry.kind = SMenuEntry::kPopup;
        } else if (keyword == "item" && (words.size() == 3 || words.size() == 4) && Number(words[1], entry.commandId) &&
                   Number(words[2], entry.textId) && entry.commandId != 0) {
            if (words.size() == 4) entry.shortcut = QString::fromStdString(words[3]);
        } else {
            return false;
        }
        open.back()->push_back(std::move(entry));
        if (open.back()->back().kind == SMenuEntry::kPopup) open.push_back(&open.back()->back().children);
    }
    return open.size() == 1;
}

bool ParseToolBar(std::string_view text, std::vector<SToolBarEntry>& entries)
{
    entries.clear();
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        SToolBarEntry entry;
        if (words[0] == "separator" && words.size() == 1) {
        } else if (words[0] != "button" || words.size() != 3 || !Number(words[1], entry.commandId) ||
                   !Number(words[2], entry.iconId) || entry.commandId == 0) {
            return false;
        }
        entries.push_back(entry);
    }
    return true;
}

std::vector<SMenuEntry> LoadMenuResource(int32_t id)
{
    std::vector<SMenuEntry> entries;
    const Vantor::CResourceData data = Vantor::FindResourceData(id, kResourceTypeMenu);
    if (!data || !ParseMenu(data.Text(), entries)) entries.clear();
    return entries;
}

std::vector<SToolBarEntry> LoadToolBarResource(int32_t id)
{
    std::vector<SToolBarEntry> entries;
    const Vantor::CResourceData data = Vantor::FindResourceData(id, kResourceTypeToolBar);
    if (!data || !ParseToolBar(data.Text(), entries)) entries.clear();
    return entries;
}

void BuildMenuBar(QMenuBar& bar, const std::vector<SMenuEntry>& entries, CCommandRegistry& registry,
                  const std::function<void(QMenu*)>& onOpen)
{
    for (QMenu* old : PopupMenus(bar)) old->deleteLater();
    bar.clear();
    for (const SMenuEntry& entry : entries) {
        if (entry.kind != SMenuEntry::kPopup) continue; // a bar holds pop-ups only
        auto* menu = new QMenu(LoadResourceString(entry.textId), &bar);
        AddEntries(*menu, entry.children, registry);
        QObject::connect(menu, &QMenu::aboutToShow, &registry, [menu, &registry, onOpen] {
            if (onOpen) onOpen(menu);
            registry.UpdateMenu(menu);
        });
        bar.addMenu(menu);
    }
}

QMenu* BuildPopupMenu(const std::vector<SMenuEntry>& entries, CCommandRegistry& registry, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    AddEntries(*menu, entries, registry);
    QObject::connect(menu, &QMenu::aboutToShow, &registry, [menu, &registry] { registry.UpdateMenu(menu); });
    return menu;
}

void BuildToolBar(QToolBar& toolBar, const std::vector<SToolBarEntry>& entries, CCommandRegistry& registry)
{
    toolBar.clear();
    for (const SToolBarEntry& entry : entries) {
        if (entry.commandId == 0) {
            toolBar.addSeparator();
            continue;
        }
        QAction* action = registry.Action(entry.commandId);
        action->setIcon(QIcon(LoadBitmapResource(entry.iconId)));
        toolBar.addAction(action);
    }
}

void RemoveCommand(QWidget& menuOrBar, int commandId)
{
    for (QAction* action : menuOrBar.actions()) {
        if (QMenu* sub = action->menu()) RemoveCommand(*sub, commandId);
        else if (CCommandRegistry::CommandId(action) == commandId) menuOrBar.removeAction(action);
    }
}

std::vector<QMenu*> PopupMenus(QMenuBar& bar)
{
    std::vector<QMenu*> menus;
    for (QAction* action : bar.actions())
        if (QMenu* menu = action->menu()) menus.push_back(menu);
    return menus;
}
