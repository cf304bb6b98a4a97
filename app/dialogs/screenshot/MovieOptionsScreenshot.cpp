// Shows the movie options dialog on a picture of 180 by 60 degrees and saves a screenshot of it:
// movie_options_shot FOLDER (movie-options.png, movie-options-refused.png with a pan angle the
// initial view angle exceeds). Run under a display server (the tests use Xvfb). Exit status 0 when
// both are saved.
#include "app/dialogs/DlgQuickTime.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/AuxiliaryImageInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "testing/Screenshots.h"

#include <QLineEdit>

#include <filesystem>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();

    const Vantor::CSmartPtr<Vantor::CAuxiliaryImageInformation> reference =
        Vantor::MakeCounted<Vantor::CAuxiliaryImageInformation>(Vantor::CQuadrilateral::FromRect(-90, -20, 90, 40), 0);
    Vantor::CBitmapFileSaveArguments arguments;
    arguments.SetFormatName("mov");
    arguments.width = 3600;
    arguments.height = 1200;
    arguments.imageReference = reference.Get();
    arguments.SetFormatParameters(Vantor::MakeCounted<Vantor::CQuickTimeFileSaveParameters>(arguments).Get());

    bool saved = true;
    {
        CDlgQuickTime dialog(arguments);
        saved = Testing::ShootWindow(dialog, folder / "movie-options.png",
                                     {.focus = FindControl(&dialog, QuickTimeControl::kQuality)}) &&
                saved;
    }
    {
        CDlgQuickTime dialog(arguments);
        FindControlAs<QLineEdit>(&dialog, QuickTimeControl::kInitialAngle)->setText("120");
        FindControlAs<QLineEdit>(&dialog, QuickTimeControl::kPanAngle)->setText("90");
        saved = Testing::ShootWindow(dialog, folder / "movie-options-refused.png",
                                     {.focus = FindControl(&dialog, QuickTimeControl::kPanAngle)}) &&
                saved;
    }
    arguments.SetFormatParameters(nullptr);
    return saved ? 0 : 1;
}
