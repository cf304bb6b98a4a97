/*
 * Turns the general file dialog into a folder chooser by filtering its model to directories and
 * hiding the name and type controls. OK stores the chosen path in a member, which the free
 * function copies to the caller's string after acceptance.
 */
#include "app/dialogs/ResultingImageFolderDialog.h"

#include "app/services/UserInterface.h"
#include "app/widgets/DialogTemplate.h"

#include <QDir>
#include <QFileSystemModel>
#include <QPushButton>

CResultingImageFolderDialog::CResultingImageFolderDialog(QWidget* parent)
    : CZebFileDialog(true, QString(), QString(), 0, QString(), parent)
{
    setWindowTitle(DialogText(kResultingImageFolderTemplate, 0));
    OkButton()->setText(DialogText(kResultingImageFolderTemplate, 1));
    SetHelpId(kResultingImageFolderTemplate);
    GetFileModel()->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    for (int id : {kControlNameLabel, kControlNameEdit, kControlTypeCombo, kControlTypeLabel}) HideControl(id);
    PutButtonsInOneRow();
}

// Accepts directly instead of calling the base class's ClickOk, as there is no file name to check.
// Exactly one selected folder wins; with no selection or several, the open folder is taken.
void CResultingImageFolderDialog::ClickOk()
{
    const QStringList selected = GetSelectedPaths();
    m_chosen = selected.size() == 1 && IsFolder(selected.front()) ? selected.front() : GetFolderPath();
    while (m_chosen.size() > 1 && m_chosen.endsWith(QLatin1Char('/'))) m_chosen.chop(1);
    accept();
}

bool ChooseResultingImageFolder(std::string& folder)
{
    CResultingImageFolderDialog dialog(GetUserInterface().GetMainWindow());
    dialog.SetInitialFolder(QString::fromStdString(folder));
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    // Written only after acceptance, so a cancelled dialog leaves the caller's folder as it was.
    folder = dialog.GetFolder().toStdString();
    return true;
}
