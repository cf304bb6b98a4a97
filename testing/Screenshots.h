// For the screenshot programs: their start (Qt's private runtime folder, the application, the
// arguments checked and the folder the screenshots go to made) and the step that shows a window and
// saves its picture as PNG, printing "saved FILE" or "could not save FILE" on standard output.
#pragma once

#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <filesystem>
#include <vector>

class QPixmap;
class QWidget;

namespace Testing {

// The program's arguments when there are as many as asked (else none, after "usage: NAME USAGE" on
// standard error); the one at shotsIndex, where the screenshots go, is made when missing.
std::vector<std::filesystem::path> ScreenshotArguments(int argc, char** argv, int count, const char* usage,
                                                       size_t shotsIndex);

// The runtime folder, then the application (TApplication, a QApplication), then the arguments. The
// screenshots go to the last argument unless shotsIndex names another.
template <class TApplication = QApplication>
class CScreenshotStart {
public:
    CScreenshotStart(int& argc, char** argv, int count, const char* usage, int shotsIndex = -1)
        : m_runtime((MakePrivateRuntimeFolder(), 0)), m_application(argc, argv),
          m_shotsIndex(shotsIndex < 0 ? size_t(count - 1) : size_t(shotsIndex)),
          m_arguments(ScreenshotArguments(argc, argv, count, usage, m_shotsIndex))
    {
    }

    // False (after the usage line) when the arguments were not the ones asked for.
    bool IsReady() const { return !m_arguments.empty(); }
    const std::filesystem::path& Argument(size_t index) const { return m_arguments[index]; }
    const std::filesystem::path& Shots() const { return m_arguments[m_shotsIndex]; }

private:
    int m_runtime; // the runtime folder is made before the application starts
    TApplication m_application;
    size_t m_shotsIndex;
    std::vector<std::filesystem::path> m_arguments;
};

// How a window is shot: placed, shown, made active if asked, the focus given to a control (so its
// hint shows), then settleMs for it to paint; hidden afterwards if asked.
struct SShot {
    QPoint place{20, 20};
    bool activate = true;
    QWidget* focus = nullptr;
    int settleMs = 200;
    bool hide = false;
};

// Shows the window as the shot asks (place, activate, focus) and waits until it is exposed; false
// when it never is.
bool ShowWindow(QWidget& window, const SShot& how = {});

// Saves the picture as PNG and prints what became of it.
bool SavePicture(const QPixmap& picture, const std::filesystem::path& file);

// After settleMs (none for 0), the window's own picture saved.
bool SaveWindow(QWidget& window, const std::filesystem::path& file, int settleMs = 0);

// After settleMs (none for 0), the area of the primary screen (all of it for a null area) saved.
bool SaveScreen(const std::filesystem::path& file, const QRect& area = {}, int settleMs = 0);

// ShowWindow, then SaveWindow after the shot's settle time, then hidden if asked; false when the
// window was never exposed or the file not saved.
bool ShootWindow(QWidget& window, const std::filesystem::path& file, const SShot& how = {});

} // namespace Testing
