// Shows the focal length dialogs and the dialogs that keep a lens-wizard lens, and saves a
// screenshot of each: lens_definition_dialogs_shot FOLDER (focal-length-view.png,
// field-of-view-from-focal-length.png, field-of-view-custom-format.png, wizard-result.png,
// new-lens.png). Run under a display server (the tests use Xvfb). Exit status 0 when all are saved.
#include "app/dialogs/DlgFocalLength.h"
#include "app/dialogs/DlgNewLens.h"
#include "app/dialogs/DlgWizardResult.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/FilmTypeSettings.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLineEdit>

#include <filesystem>

namespace {

// The window with the focus in the control of the id (none for 0), so its hint shows.
bool Shoot(QWidget& window, const std::filesystem::path& file, int focus = 0)
{
    return Testing::ShootWindow(window, file, {.focus = FindControl(&window, focus), .hide = true});
}

} // namespace

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();
    Vantor::RegisterLensWizardProjectTypes();
    Vantor::FilmTypeSettings().SetFilmType(0);
    bool saved = true;

    CDlgFocalLengthFromMFOV view;
    view.SetFieldOfView(53.13);
    saved = Shoot(view, folder / "focal-length-view.png", FocalLengthControl::kFilmFormat) && saved;

    CDlgMFOVFromFocalLength converter;
    converter.SetFieldOfView(65.5);
    saved = Shoot(converter, folder / "field-of-view-from-focal-length.png", FocalLengthControl::kFocalLength) && saved;

    // The custom format with a size typed and a focal length out of its range (red).
    CDlgMFOVFromFocalLength custom;
    custom.SetFisheye(true);
    custom.SetFieldOfView(150);
    FindControlAs<QComboBox>(&custom, FocalLengthControl::kFilmFormat)->setCurrentIndex(9);
    FindControlAs<QLineEdit>(&custom, FocalLengthControl::kFilmWidth)->setText("23.70");
    FindControlAs<QLineEdit>(&custom, FocalLengthControl::kFilmHeight)->setText("15.60");
    custom.OnFilmSizeEdited();
    FindControlAs<QLineEdit>(&custom, FocalLengthControl::kFocalLength)->setText("2");
    saved = Shoot(custom, folder / "field-of-view-custom-format.png", FocalLengthControl::kFilmWidth) && saved;

    CDlgWizardResult result;
    saved = Shoot(result, folder / "wizard-result.png") && saved;

    Vantor::CError report;
    Vantor::CSmartPtr<Vantor::IProject> made =
        Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES, false, report);
    auto* project = dynamic_cast<Vantor::CProject*>(made.Get());
    if (!project) return 1;
    project->SetUseCorrectionLens(true);
    if (Vantor::CLens* lens = project->GetEffectiveLens()) {
        lens->SetFieldOfView(71.25);
        lens->SetTilt(1.5);
        lens->SetRoll(-0.75);
        lens->GetMisalignment().SetHorizontal(2);
        lens->GetDistortion().SetK1(-14);
        lens->GetDistortion().SetK2(3);
    }
    CDlgNewLens newLens(*project);
    saved = Shoot(newLens, folder / "new-lens.png", NewLensControl::kName) && saved;
    return saved ? 0 : 1;
}
