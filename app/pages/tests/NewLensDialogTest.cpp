// The program's new-lens dialog of the run page: the installed page dialogs make CDlgNewLens on the
// project, and the name and description come back through the page's interface.
#include "app/dialogs/DlgNewLens.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/StandardPageDialogs.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

// Follows values both ways through the new-lens dialog: the effective lens of the project goes in
// as text, and what is typed comes back through INewLensDialog. The dialog is made but not run, so
// its controls are read and filled directly by id. The page dialogs are shared by the whole
// program, so the ones in place before are kept at the start and put back at the end.
TEST(NewLensDialogTest, TheInstalledDialogShowsTheProjectsLensAndGivesBackWhatWasTyped)
{
    const SPageDialogs before = GetPageDialogs();
    InstallStandardPageDialogs();
    ASSERT_TRUE(GetPageDialogs().newLens);

    Vantor::CError report;
    Vantor::CSmartPtr<Vantor::IProject> made =
        Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES, false, report);
    auto* project = dynamic_cast<Vantor::CProject*>(made.Get());
    ASSERT_NE(project, nullptr);
    project->SetUseCorrectionLens(true);
    Vantor::CLens* lens = project->GetEffectiveLens();
    ASSERT_NE(lens, nullptr);
    // Set before the dialog is made, so that it has this value to show: 61.5 appears with two
    // decimals, as 61.50.
    lens->SetFieldOfView(61.5);

    std::unique_ptr<INewLensDialog> dialog = GetPageDialogs().newLens(*project, nullptr);
    ASSERT_NE(dialog, nullptr);
    QDialog& shown = dialog->GetDialog();
    EXPECT_EQ(shown.objectName(), QStringLiteral("dialog%1").arg(kTemplateNewLens));
    EXPECT_EQ(GetControlText(FindControl(&shown, NewLensControl::kFieldOfView)), "61.50");
    SetControlText(FindControl(&shown, NewLensControl::kName), "Zoom at 24 mm");
    SetControlText(FindControl(&shown, NewLensControl::kDescription), "measured");
    EXPECT_EQ(dialog->GetName(), "Zoom at 24 mm");
    EXPECT_EQ(dialog->GetDescription(), "measured");
    SetPageDialogs(before);
}

} // namespace
