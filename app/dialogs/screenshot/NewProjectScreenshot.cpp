// Shows the new project's dialogs and the lens dialog and saves a screenshot of each:
// new_project_dialogs_shot FOLDER (project-type.png, project-type-mosaic.png,
// lens-wizard-subtype.png, panorama-subtype.png, lens-add.png, lens-edit.png). Run under a display
// server (the tests use Xvfb). Exit status 0 when all are saved.
#include "app/dialogs/DlgLensAdd.h"
#include "app/dialogs/DlgProjectType.h"
#include "app/dialogs/ProjectSubtypeDialogs.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "engine/project/lens/Lens.h"
#include "testing/Screenshots.h"

#include <QAbstractButton>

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
    bool saved = true;

    CDlgProjectType type;
    saved = Shoot(type, folder / "project-type.png") && saved;
    FindControlAs<QAbstractButton>(&type, ProjectTypeControl::kMosaic)->click();
    saved = Shoot(type, folder / "project-type-mosaic.png") && saved;

    CDlgLensWizardSubtype lensWizard;
    saved = Shoot(lensWizard, folder / "lens-wizard-subtype.png") && saved;
    CPanoramaSubtype panorama;
    saved = Shoot(panorama, folder / "panorama-subtype.png") && saved;

    Vantor::CLens lens;
    lens.SetName("Wide zoom at 17 mm");
    lens.SetDescription("The kit zoom, widest setting");
    lens.SetFieldOfView(93.5);
    lens.SetTilt(5);
    lens.GetDistortion().SetK1(12);
    CDlgLensAdd add(lens, Vantor::CApplication::GetInstance(), nullptr);
    saved = Shoot(add, folder / "lens-add.png", LensAddControl::kFieldOfView) && saved;
    CDlgLensAdd edit(lens, Vantor::CApplication::GetInstance(), nullptr);
    edit.SetEditMode();
    edit.SetReducedMode();
    edit.SetCheckBoxGatesValues();
    saved = Shoot(edit, folder / "lens-edit.png", LensAddControl::kDescription) && saved;
    return saved ? 0 : 1;
}
