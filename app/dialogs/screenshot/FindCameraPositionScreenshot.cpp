// Shows the camera position dialog while a stand-in search has reported a third of its way, and
// saves a screenshot: find_camera_position_shot FOLDER (find-camera-position.png). Run under a
// display server (the tests use Xvfb). Exit status 0 when it is saved.
#include "app/dialogs/DlgFindCameraPosition.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Screenshots.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();

    auto project = Vantor::MakeCounted<Vantor::CProjectPanoramaStitching>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    // Reports a third of the way, then waits until the dialog stops it.
    const CameraPositionSearch search = [](Vantor::CProject&, Vantor::CError&, Vantor::IProgressNotifier* progress,
                                           double&, double&) {
        if (!progress->SetProgress(0.35)) return false;
        while (progress->SetProgress(0.35)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    };
    bool saved = false;
    {
        CDlgFindCameraPosition dialog(*project, nullptr, search);
        saved = Testing::ShootWindow(dialog, folder / "find-camera-position.png", {.settleMs = 300});
        dialog.reject();
        if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000)) saved = false;
    }
    return saved ? 0 : 1;
}
