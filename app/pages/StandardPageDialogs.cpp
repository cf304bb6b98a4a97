/*
 * Supplies the functions through which the project pages open their dialogs and enters them in the
 * shared SPageDialogs table. The run functions build a dialog on the stack, have the current user
 * interface execute it, and report acceptance as a bool. The auto-stitch settings dialog is
 * instead handed back unexecuted, for the caller to own and run. InstallStandardPageDialogs has to
 * be called before a page looks up one of these entries in the table.
 */
#include "app/pages/StandardPageDialogs.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/dialogs/DlgAutoStitchSetting.h"
#include "app/dialogs/DlgFindCameraPosition.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/dialogs/DlgLensCreator.h"
#include "app/pages/NewLensDialog.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/PropPM.h"
#include "app/services/UserInterface.h"
#include "engine/project/ProjectBase.h"

#include <QDialog>
#include <QPointer>

namespace {

bool RunLensAddDialog(const Vantor::CLens& lens, const SLensDialogOptions& options, Vantor::CProject& project,
                      QWidget* parent, Vantor::CLens& edited)
{
    CDlgLensAdd dialog(lens, project.GetApplication(), &project, parent);
    if (options.mode == ELensDialogMode::Edit) dialog.SetEditMode();
    if (options.reduced) dialog.SetReducedMode();
    if (options.checkBoxGatesValues) dialog.SetCheckBoxGatesValues();
    // On any result but Accepted the caller's edited lens stays as it was.
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    edited = dialog.GetLens();
    return true;
}

bool RunFindCameraPositionDialog(Vantor::CProject& project, QWidget* parent, double& roll, double& tilt,
                                 Vantor::CError& report)
{
    CDlgFindCameraPosition dialog(project, parent);
    const bool found = GetUserInterface().ExecDialog(dialog) == QDialog::Accepted;
    // The report is appended before the result is looked at, so messages of a search that failed
    // or was cancelled reach the caller too. Roll and tilt are written after a success alone.
    report.Append(dialog.GetReport());
    if (!found) return false;
    roll = dialog.GetRoll();
    tilt = dialog.GetTilt();
    return true;
}

bool RunLensCreator(Vantor::CLens& lens, Vantor::CProject& project, QWidget* parent)
{
    // Loads show their progress in the main frame's panes.
    CDlgLensCreator dialog(lens, project, parent, [] {
        // The main window is looked up when the dialog calls this, not when the dialog is built.
        // With no main window, or one of another class, the handler is an empty pointer.
        auto* frame = dynamic_cast<CMainFrame*>(GetUserInterface().GetMainWindow());
        return frame ? frame->CreateProgressHandler() : Vantor::CSmartPtr<Vantor::IProgressHandler>();
    });
    return GetUserInterface().ExecDialog(dialog) == QDialog::Accepted;
}

// OK marks the active project document of the page's frame modified.
std::unique_ptr<QDialog> MakeAutoStitchSettings(Vantor::CProject& project, QWidget* parent)
{
    const auto* page = dynamic_cast<const CPropPM*>(parent);
    // The QPointer turns null when the frame is destroyed, so the callback kept by the dialog does
    // not hand on a dangling pointer. A parent that is not a CPropPM gives null from the start.
    const QPointer<CMainFrame> frame = page ? page->GetFrame() : nullptr;
    return std::make_unique<CDlgAutoStitchSetting>(project, parent,
                                                   [frame] { MarkActiveProjectModified(frame.data()); });
}

} // namespace

void InstallStandardPageDialogs()
{
    // Starting from the table already installed keeps the entries that are not set here.
    SPageDialogs dialogs = GetPageDialogs();
    dialogs.editLens = RunLensAddDialog;
    dialogs.newLens = MakeNewLensDialog;
    dialogs.findCameraPosition = RunFindCameraPositionDialog;
    dialogs.createLens = RunLensCreator;
    dialogs.autoStitchSettings = MakeAutoStitchSettings;
    SetPageDialogs(std::move(dialogs));
}
