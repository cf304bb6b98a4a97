#include "app/pages/StandardPageDialogs.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/dialogs/DlgAutoStitchSetting.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/PropPM.h"
#include "app/services/UserInterface.h"
#include "engine/project/ProjectBase.h"

#include <QDialog>
#include <QPointer>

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

// OK marks the active project document of the page's frame modified.
std::unique_ptr<QDialog> MakeAutoStitchSettings(Vantor::CProject& project, QWidget* parent)
{
    const auto* page = dynamic_cast<const CPropPM*>(parent);
    const QPointer<CMainFrame> frame = page ? page->GetFrame() : nullptr;
    return std::make_unique<CDlgAutoStitchSetting>(project, parent,
                                                   [frame] { MarkActiveProjectModified(frame.data()); });
}

} // namespace

void InstallStandardPageDialogs()
{
    SPageDialogs dialogs = GetPageDialogs();
    dialogs.editLens = RunLensAddDialog;
    dialogs.autoStitchSettings = MakeAutoStitchSettings;
    SetPageDialogs(std::move(dialogs));
}
