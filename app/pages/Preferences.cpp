/*
 * Builds the preferences dialog from three pages held in one list, which tab creation, applying
 * and the changed check loop over. An edit on a page travels up through the modified handler,
 * which enables Apply; applying travels down again through each page's OnApply. The machine's
 * figures are collected before the sheet exists and handed to the page constructors. Showing the
 * sheet blocks until it closes, and then asks the pages whether a start setting was stored.
 */
#include "app/pages/Preferences.h"

#include "app/pages/PrefOptOut.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "platform/sysinfo/SystemInfo.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// The memory figures are taken once, here, while free space is passed as a function, so a page can
// ask for a folder at the moment it needs the number.
SPreferenceFacts CollectPreferenceFacts(const Vantor::CApplicationConfiguration& configuration)
{
    return {CollectMemoryFigures(configuration),
            [](const std::string& folder) { return Platform::GetFreeDiskSpaceMB(folder); }};
}

CPreferencesSheet::CPreferencesSheet(Vantor::CApplication& application, const SPreferenceFacts& facts,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(LoadResourceString(kMessagePreferencesTitle));
    Vantor::CApplicationConfiguration& configuration = application.GetConfiguration();
    // The pages are created without a parent; addTab below gives them to the tab widget, which
    // then owns them. m_pages only points at them and must not delete them.
    m_pages = {new CPrefMemory(configuration, facts.memory), new CPrefScratchDisk(configuration, facts.freeSpaceMB),
               new CPrefOptOut(configuration.GetStore())};

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    for (CPreferencePage* page : m_pages) m_tabs->addTab(page, page->windowTitle());
    layout->addWidget(m_tabs);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    SetControlId(m_buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(m_buttons->button(QDialogButtonBox::Cancel), 2);
    QPushButton* apply = m_buttons->button(QDialogButtonBox::Apply);
    SetControlId(apply, kControlApply);
    apply->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    // Installed after the pages are built, so nothing a page does in its constructor can enable
    // Apply.
    for (CPreferencePage* page : m_pages) page->SetModifiedHandler([apply] { apply->setEnabled(true); });
    layout->addWidget(m_buttons);
}

bool CPreferencesSheet::HasChangedStartSettings() const
{
    return std::ranges::any_of(m_pages, &CPreferencePage::HasChangedStartSettings);
}

void CPreferencesSheet::Apply()
{
    // Pages without changes are applied too. The button is disabled after the loop, so a change
    // reported during OnApply does not leave it enabled.
    for (CPreferencePage* page : m_pages) page->OnApply();
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
}

void CPreferencesSheet::accept()
{
    Apply();
    QDialog::accept();
}

void ShowPreferences(Vantor::CApplication& application, const SPreferenceFacts& facts, QWidget* parent)
{
    CPreferencesSheet sheet(application, facts, parent ? parent : GetUserInterface().GetMainWindow());
    GetUserInterface().ExecDialog(sheet);
    // Asked whatever way the sheet was closed: Apply followed by Cancel has already stored its
    // changes.
    if (sheet.HasChangedStartSettings()) MessageBoxById(kMessageTakesEffectAtNextStart, 0, EBoxIcon::Information);
}

void ShowPreferences(Vantor::CApplication& application, QWidget* parent)
{
    ShowPreferences(application, CollectPreferenceFacts(application.GetConfiguration()), parent);
}
