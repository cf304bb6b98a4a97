#include "app/pages/StandardPageDialogs.h"

#include "app/desktop/MainFrame.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/dialogs/DlgLensCreator.h"
#include "app/pages/PageDialogs.h"
#include "app/services/UserInterface.h"
#include "engine/project/ProjectBase.h"

#include <QDialog>

namespace {

bool RunLensAddDialog(const Vantor::CLens& lens, ELensDialogMode mode, Vantor::CProject& project, QWidget* parent,
                      Vantor::CLens& edited)
{
    CDlgLensAdd dialog(lens, project.GetApplication(), &project, parent);
    if (mode == ELensDialogMode::Edit) dialog.SetEditMode();
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    edited = dialog.GetLens();
    return true;
}

bool RunLensCreator(Vantor::CLens& lens, Vantor::CProject& project, QWidget* parent)
{
    // Loads show their progress in the main frame's panes.
    CDlgLensCreator dialog(lens, project, parent, [] {
        auto* frame = dynamic_cast<CMainFrame*>(GetUserInterface().GetMainWindow());
        return frame ? frame->CreateProgressHandler() : Vantor::CSmartPtr<Vantor::IProgressHandler>();
    });
    return GetUserInterface().ExecDialog(dialog) == QDialog::Accepted;
}

} // namespace

void InstallStandardPageDialogs()
{
    SPageDialogs dialogs = GetPageDialogs();
    dialogs.editLens = RunLensAddDialog;
    dialogs.createLens = RunLensCreator;
    SetPageDialogs(std::move(dialogs));
}
