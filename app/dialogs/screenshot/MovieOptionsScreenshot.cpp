// Shows the movie options dialog on a picture of 180 by 60 degrees and saves a screenshot of it:
// movie_options_shot FOLDER (movie-options.png, movie-options-refused.png with a pan angle the
// initial view angle exceeds). Run under a display server (the tests use Xvfb). Exit status 0 when
// both are saved.
#include "app/dialogs/DlgQuickTime.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/AuxiliaryImageInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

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
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Testing::MakePrivateRuntimeFolder();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: movie_options_shot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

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
        saved = Shoot(dialog, folder / "movie-options.png", QuickTimeControl::kQuality) && saved;
    }
    {
        CDlgQuickTime dialog(arguments);
        FindControlAs<QLineEdit>(&dialog, QuickTimeControl::kInitialAngle)->setText("120");
        FindControlAs<QLineEdit>(&dialog, QuickTimeControl::kPanAngle)->setText("90");
        saved = Shoot(dialog, folder / "movie-options-refused.png", QuickTimeControl::kPanAngle) && saved;
    }
    arguments.SetFormatParameters(nullptr);
    return saved ? 0 : 1;
}
