// Shows the splash window and saves the whole screen while it is held: splash_shot FOLDER
// (splash.png). Run under a display server (the tests use Xvfb). Exit status 0 when saved and the
// window closed itself afterwards.
#include "app/desktop/Splash.h"
#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    Testing::MakePrivateRuntimeFolder();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: splash_shot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "splash.png").string();
    bool saved = false;
    CSplash splash({[&](int ms) {
        QTest::qWait(ms);
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(file), "PNG");
        std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    }});
    splash.Show(600, 400);
    const bool closed = QTest::qWaitFor([&] { return !splash.isVisible(); }, 2000);
    return saved && splash.HasWindow() && closed ? 0 : 1;
}
