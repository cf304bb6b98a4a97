// Shows the lens creator and the distortion dialog on a picture of a grid bent by a lens and saves
// a screenshot of each: distortion_dialogs_shot FOLDER (lens-creator.png with the markers dragged
// onto four bent lines, lens-creator-zoomed.png, distortion-uncorrected.png, distortion-fisheye.png
// and distortion.png, the grid straightened). Run under a display server (the tests use Xvfb). Exit status 0 when all
// are saved.
#include "app/dialogs/DistortionFinderView.h"
#include "app/dialogs/DlgDistortion.h"
#include "app/dialogs/DlgLensCreator.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/project/FlagSet.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Screenshots.h"

#include "DistortionTesting.h"

#include <QAbstractButton>

#include <filesystem>

namespace {

// Each dialog given 400 ms to draw its picture.
bool Shoot(QWidget& window, const std::filesystem::path& file)
{
    return Testing::ShootWindow(window, file, {.settleMs = 400});
}

} // namespace

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();
    const std::filesystem::path pictures = folder / "distortion-pictures";
    std::filesystem::create_directories(pictures);
    Vantor::BitmapIO::InstallImageFileServices();
    Vantor::RegisterPanoramaStitchingProjectTypes();
    DistortionTesting::EnsureTileMemory();

    // A facade of 1200 x 800 seen through a barrel lens (K2 -20): lines every 100 pixels.
    const Vantor::CLensDistortion barrel = DistortionTesting::Distortion(0, -20, 0);
    const QImage grid = DistortionTesting::BentLines(1200, 800, barrel, {-350, -250, -150, -50, 50, 150, 250, 350},
                                                     {-550, -450, -350, -250, -150, -50, 50, 150, 250, 350, 450, 550});
    auto project = DistortionTesting::MakeProject(pictures, {grid});
    if (!project) return 1;
    bool saved = true;

    // The markers on the grid's outer lines, as a user would drag them.
    const Vantor::CDoublePoint lines[4][3] = {{{-500, -350}, {0, -350}, {500, -350}},
                                              {{550, -300}, {550, 0}, {550, 300}},
                                              {{-500, 350}, {0, 350}, {500, 350}},
                                              {{-550, -300}, {-550, 0}, {-550, 300}}};
    Vantor::CFlagSet& flags = CDistortionFinderView::MarkerFlags();
    for (int i = 0; i < 12; ++i) {
        const Vantor::CDoublePoint p = DistortionTesting::Bent(lines[i / 3][i % 3], 1200, 800, barrel);
        Vantor::CFlag* flag = flags.GetOrAddFlag(Vantor::CFlagID(Vantor::CImageNumber(0, 0), uint32_t(i)));
        flag->SetMarkerCode(i);
        flag->AddLocation(Vantor::kNoImageSerial, {p.x, 800 - p.y});
    }
    Vantor::CLens lens;
    lens.SetFieldOfView(70);
    {
        CDlgLensCreator creator(lens, *project);
        saved = Shoot(creator, folder / "lens-creator.png") && saved;
        creator.GetView().SelectNextMarker();
        FindControlAs<QAbstractButton>(&creator, LensCreatorControl::kZoomIn)->click();
        FindControlAs<QAbstractButton>(&creator, LensCreatorControl::kZoomIn)->click();
        saved = Shoot(creator, folder / "lens-creator-zoomed.png") && saved;
    }
    {
        CDlgDistortion uncorrected(lens, Vantor::CApplication::GetInstance(), *project);
        saved = Shoot(uncorrected, folder / "distortion-uncorrected.png") && saved;
    }
    {
        // The same picture taken as a full-frame fisheye of 150 degrees: laid flat.
        Vantor::CLens fisheye;
        fisheye.SetType(Vantor::ELensType::FullFrameFisheye);
        fisheye.SetFieldOfView(150);
        CDlgDistortion flat(fisheye, Vantor::CApplication::GetInstance(), *project);
        saved = Shoot(flat, folder / "distortion-fisheye.png") && saved;
    }
    lens.GetDistortion().SetK2(-20);
    CDlgDistortion corrected(lens, Vantor::CApplication::GetInstance(), *project);
    saved = Shoot(corrected, folder / "distortion.png") && saved;
    return saved ? 0 : 1;
}
