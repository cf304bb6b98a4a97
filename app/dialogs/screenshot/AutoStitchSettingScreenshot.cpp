// Shows the positioning settings of a panorama and of a mosaic project and saves a screenshot of
// each: auto_stitch_setting_shot FOLDER (auto-stitch-settings.png with the hint of the largest
// overlap, auto-stitch-settings-mosaic.png with an overlap range typed the wrong way round). Run
// under a display server (the tests use Xvfb). Exit status 0 when both are saved.
#include "app/dialogs/DlgAutoStitchSetting.h"
#include "app/widgets/ControlId.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Screenshots.h"

#include <QLineEdit>

#include <filesystem>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();
    using namespace AutoStitchSettingControl;
    bool saved = true;

    const auto panorama = Vantor::MakeCounted<Vantor::CProjectPanoramaStitching>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    panorama->GetAutoStitchingOptions()->SetRotation(2.5);
    CDlgAutoStitchSetting panoramaSettings(*panorama);
    // Each with the focus in an overlap edit, so its hint shows.
    saved = Testing::ShootWindow(panoramaSettings, folder / "auto-stitch-settings.png",
                                 {.focus = FindControl(&panoramaSettings, kHorizontalTo), .hide = true}) &&
            saved;

    const auto mosaic = Vantor::MakeCounted<Vantor::CProjectMosaicStitching>();
    CDlgAutoStitchSetting mosaicSettings(*mosaic);
    FindControlAs<QLineEdit>(&mosaicSettings, kHorizontalFrom)->setText(QStringLiteral("60"));
    FindControlAs<QLineEdit>(&mosaicSettings, kHorizontalTo)->setText(QStringLiteral("50"));
    saved = Testing::ShootWindow(mosaicSettings, folder / "auto-stitch-settings-mosaic.png",
                                 {.focus = FindControl(&mosaicSettings, kHorizontalFrom), .hide = true}) &&
            saved;
    return saved ? 0 : 1;
}
