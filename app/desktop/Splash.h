// CSplash: the start-up picture (bitmap 130 of the bundle) in a frameless window above all others,
// centred on the primary screen, painted directly on RGB(0, 0, 32). Show paints it at once, then
// holds the start-up for the shown time in a local loop that takes no user input (a plain sleep
// would paint nothing), and arms a timer that closes the window max(total - shown, 1) ms later.
// Without the picture there is no window, and Show waits all the same. Main thread only.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

inline constexpr int32_t kBitmapSplash = 130;

class CSplash : public QWidget {
public:
    struct SSeams {
        std::function<void(int ms)> wait;       // null: the local loop
        std::function<QPixmap()> loadPicture;   // null: the bundle's bitmap
    };

    explicit CSplash(SSeams seams = {});

    void Show(int totalMs, int shownMs);
    // The picture was there and the window shown.
    bool HasWindow() const { return !m_picture.isNull(); }
    const QTimer& CloseTimer() const { return m_closeTimer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SSeams m_seams;
    QPixmap m_picture;
    QTimer m_closeTimer;
};
