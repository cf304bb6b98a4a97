// Menus and tool bars as data of the language bundle, built into Qt menus and tool bars whose
// entries are the command actions of a CCommandRegistry.
//
// A menu resource (type 4) is text, one entry a line ('#' starts a comment):
//   popup TEXTID        a pop-up menu; its entries follow up to "end"
//   item COMMAND TEXTID [SHORTCUT]
//   separator
//   end
// A tool bar resource (type 241): "button COMMAND ICONID" or "separator" lines. Texts are language
// strings (a menu text; the tool tip is the text without '&' and dots), shortcuts are key
// sequences in portable form ("Ctrl+N", "F5"), icons are PNG bitmaps of the bundle by id.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class CCommandRegistry;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

inline constexpr int32_t kResourceTypeMenu = 4;
inline constexpr int32_t kResourceTypeToolBar = 241;

struct SMenuEntry {
    enum EKind { kItem, kSeparator, kPopup };
    EKind kind = kItem;
    int commandId = 0;
    int32_t textId = 0;
    QString shortcut;
    std::vector<SMenuEntry> children; // a pop-up's
};

struct SToolBarEntry {
    int commandId = 0; // 0: a separator
    int32_t iconId = 0;
};

// False for malformed text (an unknown keyword, a missing number, an unbalanced "end").
bool ParseMenu(std::string_view text, std::vector<SMenuEntry>& entries);
bool ParseToolBar(std::string_view text, std::vector<SToolBarEntry>& entries);
// The resource of the current language (then the built-in one); empty when missing or malformed.
std::vector<SMenuEntry> LoadMenuResource(int32_t id);
std::vector<SToolBarEntry> LoadToolBarResource(int32_t id);

// Replaces the bar's menus by the entries' pop-ups; each pop-up updates its command states as it
// opens (aboutToShow, before which onOpen runs, e.g. to prune it).
void BuildMenuBar(QMenuBar& bar, const std::vector<SMenuEntry>& entries, CCommandRegistry& registry,
                  const std::function<void(QMenu*)>& onOpen = {});
// A pop-up menu of the entries (a context menu), owned by parent.
QMenu* BuildPopupMenu(const std::vector<SMenuEntry>& entries, CCommandRegistry& registry, QWidget* parent);
void BuildToolBar(QToolBar& toolBar, const std::vector<SToolBarEntry>& entries, CCommandRegistry& registry);

// Removes the command's items from the menu and its sub-menus; missing items are ignored.
void RemoveCommand(QWidget& menuOrBar, int commandId);
// The menu bar's pop-up menus, in order.
std::vector<QMenu*> PopupMenus(QMenuBar& bar);
