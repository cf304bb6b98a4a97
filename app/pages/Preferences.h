// The preferences (command 32825): a modal sheet (title 10331) of the pages image memory, scratch
// folders and questions, with OK, Cancel and Apply. OK and Apply apply every page; Apply is
// enabled while a page has changes not applied yet. When the sheet has closed, 10127 tells that
// the new memory share or scratch folders take effect at the next start, if an apply changed
// either.
#pragma once

#include "app/pages/PrefMemory.h"
#include "app/pages/PrefScratchDisk.h"

#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace Vantor {
class CApplication;
}

inline constexpr int32_t kMessagePreferencesTitle = 10331;
inline constexpr int32_t kMessageTakesEffectAtNextStart = 10127;
// The sheet's Apply button.
inline constexpr int kControlApply = 12321;

// What the pages show of the machine; the system's own unless a test gives others.
struct SPreferenceFacts {
    SMemoryFigures memory;
    FreeSpaceFunction freeSpaceMB;
};

SPreferenceFacts CollectPreferenceFacts(const Vantor::CApplicationConfiguration& configuration);

class CPreferencesSheet : public QDialog {
public:
    CPreferencesSheet(Vantor::CApplication& application, const SPreferenceFacts& facts, QWidget* parent = nullptr);

    QTabWidget* GetTabs() const { return m_tabs; }
    // An apply stored a new memory share or scratch folder list.
    bool HasChangedStartSettings() const;

    void Apply();
    void accept() override;

private:
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::vector<CPreferencePage*> m_pages;
};

// Runs the sheet through the user-interface service, then tells about the next start (10127).
void ShowPreferences(Vantor::CApplication& application, const SPreferenceFacts& facts, QWidget* parent = nullptr);
void ShowPreferences(Vantor::CApplication& application, QWidget* parent = nullptr);
