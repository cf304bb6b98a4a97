// The program's page dialogs give the mosaic lens page the lens creator: it runs through the
// user-interface service on the page's lens, and Cancel answers false with the lens unchanged.
#include "app/dialogs/DlgLensCreator.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/StandardPageDialogs.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

namespace {

TEST(LensCreatorSeam, TheMosaicLensPagesNewLensRunsTheLensCreatorOnItsLens)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    const SPageDialogs saved = GetPageDialogs();
    InstallStandardPageDialogs();
    ASSERT_TRUE(GetPageDialogs().createLens);

    Vantor::CError report;
    Vantor::CSmartPtr<Vantor::IProject> made =
        Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, false, report);
    auto* project = dynamic_cast<Vantor::CProject*>(made.Get());
    ASSERT_NE(project, nullptr);
    Vantor::CLens lens;
    lens.GetDistortion().SetK1(3);
    bool creator = false;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        creator = dynamic_cast<CDlgLensCreator*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(GetPageDialogs().createLens(lens, *project, nullptr));
    EXPECT_TRUE(creator);
    EXPECT_EQ(lens.GetDistortion().GetK1(), 3);
    SetPageDialogs(saved);
}

} // namespace
