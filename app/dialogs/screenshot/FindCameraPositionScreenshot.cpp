// Shows the camera position dialog while a stand-in search has reported a third of its way, then
// runs the engine's search on two flat grey photographs and shows what it reports as the lens page
// does, and saves screenshots: find_camera_position_shot FOLDER (find-camera-position.png,
// find-camera-position-not-found.png). Run under a display server (the tests use Xvfb). Exit status
// 0 when both are saved.
#include "app/dialogs/DlgFindCameraPosition.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The engine's search on two flat grey photographs, then its report shown (a box over host) and
// saved as file.
bool ShootNotFound(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    Vantor::BitmapIO::InstallImageFileServices();
    auto project = Vantor::MakeCounted<Vantor::CProjectPanoramaStitching>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    project->GetLens()->SetType(Vantor::ELensType::Rectilinear);
    project->GetLens()->SetFieldOfView(40);
    project->SetUseCorrectionLens(true);
    std::vector<Vantor::CImageListEntry> entries;
    for (uint32_t i = 0; i < 2; ++i) {
        QImage picture(96, 64, QImage::Format_Grayscale8);
        picture.fill(Qt::gray);
        const std::filesystem::path path = folder / ("flat-grey-" + std::to_string(i) + ".png");
        if (!picture.save(QString::fromStdString(path.string()))) return false;
        entries.emplace_back(path.string(), Vantor::CImageNumber(Vantor::EImageNumberKind::Number, 0, i),
                             Vantor::kNoImageSerial);
    }
    Vantor::CError images;
    if (!project->SetImages(entries, images)) return false;

    QWidget host;
    host.setWindowTitle(QStringLiteral("Quilvant"));
    host.setGeometry(20, 20, 640, 400);
    if (!Testing::ShowWindow(host)) return false;
    GetUserInterface().SetMainWindow(&host);
    Vantor::CError report;
    {
        CDlgFindCameraPosition dialog(*project, &host);
        dialog.exec();
        report.Append(dialog.GetReport());
    }
    bool saved = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            saved = Testing::SaveWindow(*box, file);
            box->close();
        }
    });
    ShowError(&report, false);
    GetUserInterface().SetMainWindow(nullptr);
    return saved;
}

} // namespace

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
    saved = ShootNotFound(folder, folder / "find-camera-position-not-found.png") && saved;
    return saved ? 0 : 1;
}
