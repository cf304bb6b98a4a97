/*
 * Takes PNG pictures of a widget or of the primary screen. ShootWindow runs the steps in order:
 * ShowWindow places and exposes the window, SaveWindow waits and grabs it, and SavePicture, where
 * SaveScreen ends too, writes the file and reports the outcome.
 */
#include "testing/Screenshots.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace Testing {

std::vector<std::filesystem::path> ScreenshotArguments(int argc, char** argv, int count, const char* usage,
                                                       size_t shotsIndex)
{
    // argc also counts the program name, so a count of 2 needs argc 3 and allows a shotsIndex of 0
    // or 1.
    if (argc != count + 1 || shotsIndex >= size_t(count)) {
        std::fprintf(stderr, "usage: %s %s\n", std::filesystem::path(argv[0]).filename().c_str(), usage);
        return {};
    }
    std::vector<std::filesystem::path> arguments(argv + 1, argv + argc);
    std::filesystem::create_directories(arguments[shotsIndex]);
    return arguments;
}

bool ShowWindow(QWidget& window, const SShot& how)
{
    window.move(how.place);
    window.show();
    // A window not exposed before the wait times out gets neither activation nor focus.
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (how.activate) QApplication::setActiveWindow(&window);
    if (how.focus) how.focus->setFocus();
    return true;
}

bool SavePicture(const QPixmap& picture, const std::filesystem::path& file)
{
    const bool saved = picture.save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    return saved;
}

bool SaveWindow(QWidget& window, const std::filesystem::path& file, int settleMs)
{
    // qWait keeps handling events, so pending paints get done; a plain sleep would block them.
    if (settleMs > 0) QTest::qWait(settleMs);
    return SavePicture(window.grab(), file);
}

bool SaveScreen(const std::filesystem::path& file, const QRect& area, int settleMs)
{
    if (settleMs > 0) QTest::qWait(settleMs);
    QScreen* screen = QGuiApplication::primaryScreen();
    return SavePicture(area.isNull() ? screen->grabWindow(0)
                                     : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
                       file);
}

bool ShootWindow(QWidget& window, const std::filesystem::path& file, const SShot& how)
{
    if (!ShowWindow(window, how)) return false;
    // The result is kept so that hiding follows a failed save too.
    const bool saved = SaveWindow(window, file, how.settleMs);
    if (how.hide) window.hide();
    return saved;
}

} // namespace Testing
