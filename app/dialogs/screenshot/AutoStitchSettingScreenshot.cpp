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
#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

// The window with the focus in the control of the id, so its hint shows.
bool Shoot(QWidget& window, const std::filesystem::path& file, int focus)
{
    window.move(20, 20);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QApplication::setActiveWindow(&window);
    if (QWidget* control = FindControl(&window, focus)) control->setFocus();
    QTest::qWait(200);
    const bool saved = window.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    window.hide();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Testing::MakePrivateRuntimeFolder();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: auto_stitch_setting_shot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using namespace AutoStitchSettingControl;
    bool saved = true;

    const auto panorama = Vantor::MakeCounted<Vantor::CProjectPanoramaStitching>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    panorama->GetAutoStitchingOptions()->SetRotation(2.5);
    CDlgAutoStitchSetting panoramaSettings(*panorama);
    saved = Shoot(panoramaSettings, folder / "auto-stitch-settings.png", kHorizontalTo) && saved;

    const auto mosaic = Vantor::MakeCounted<Vantor::CProjectMosaicStitching>();
    CDlgAutoStitchSetting mosaicSettings(*mosaic);
    FindControlAs<QLineEdit>(&mosaicSettings, kHorizontalFrom)->setText(QStringLiteral("60"));
    FindControlAs<QLineEdit>(&mosaicSettings, kHorizontalTo)->setText(QStringLiteral("50"));
    saved = Shoot(mosaicSettings, folder / "auto-stitch-settings-mosaic.png", kHorizontalFrom) && saved;
    return saved ? 0 : 1;
}
