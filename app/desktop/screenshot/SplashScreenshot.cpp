// Shows the splash window and saves the whole screen while it is held: splash_shot FOLDER
// (splash.png). Run under a display server (the tests use Xvfb). Exit status 0 when saved and the
// window closed itself afterwards.
#include "app/desktop/Splash.h"
#include "testing/Screenshots.h"

#include <QTest>

#include <filesystem>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path file = start.Shots() / "splash.png";
    bool saved = false;
    CSplash splash({.wait = [&](int ms) { saved = Testing::SaveScreen(file, {}, ms); }, .loadPicture = {}});
    splash.Show(600, 400);
    const bool closed = QTest::qWaitFor([&] { return !splash.isVisible(); }, 2000);
    return saved && splash.HasWindow() && closed ? 0 : 1;
}
