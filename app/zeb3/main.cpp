// zeb3: the desktop program, the command-line batch run, the automation service, the registration
// tool and the movie child, by run mode (app/startup/VantorApp.h). Here only what needs the
// toolkit: the application object of the windows, made when the run shows windows and a display
// is there, with the language failure box, the display depth and the opt-out box.
#include "app/services/LanguageFailureBox.h"
#include "app/services/OptOutMessageBox.h"
#include "app/startup/ProgramEnvironment.h"
#include "app/startup/VantorApp.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    // The image file libraries, the document formats and the project types of the higher libraries
    // must be installed before the application object exists.
    Vantor::BitmapIO::InstallImageFileServices();
    Vantor::Documents::InstallDocumentFileServices();
    Vantor::RegisterBatchCroppingProjectType();
    Vantor::RegisterPanoramaStitchingProjectTypes();
    Vantor::RegisterLensWizardProjectTypes();
    Vantor::RegisterMosaicStitchingProjectType();

    std::unique_ptr<QApplication> windows;
    SDesktopHooks hooks;
    hooks.prepareUserInterface = [&](bool showsWindows) {
        if (!showsWindows || !HasDisplay()) return;
        windows = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
        Vantor::SetLanguageFailureDisplay(ShowLanguageFailureBox);
    };
    hooks.displayBitsPerPixel = [&]() -> uint32_t {
        const QScreen* screen = windows ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? static_cast<uint32_t>(screen->depth()) : 32;
    };
    hooks.optOutMessageBox = [&](int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name) {
        return windows ? OptOutMessageBox(textId, captionId, okCaptionId, name) : kOptOutSwitchedOff;
    };

    int status = 0;
    {
        CProgramEnvironment environment(std::move(hooks));
        CVantorApp application(environment);
        status = application.Main(args);
    }
    Vantor::SetLanguageFailureDisplay(nullptr);
    return status;
}
