/*
 * Show loads the picture, paints it, holds the caller for the wait and then starts the timer whose
 * timeout closes the window; m_picture is shared by Show, paintEvent and HasWindow.
 */
#include "app/desktop/Splash.h"

#include "app/widgets/BitmapResources.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

void WaitWithoutInput(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

CSplash::CSplash(SSeams seams)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_seams(std::move(seams))
{
    // Qt no longer erases the background, so paintEvent must fill the whole exposed rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { close(); });
}

void CSplash::Show(int totalMs, int shownMs)
{
    m_picture = m_seams.loadPicture ? m_seams.loadPicture() : LoadBitmapResource(kBitmapSplash);
    if (!m_picture.isNull()) {
        resize(m_picture.size());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect placed(QPoint(0, 0), m_picture.size());
            placed.moveCenter(screen->geometry().center());
            move(placed.topLeft());
        }
        show();
        raise();
        // Paints now rather than through a queued event, since a wait seam need not process
        // events.
        repaint();
    }
    if (m_seams.wait)
        m_seams.wait(shownMs);
    else
        WaitWithoutInput(shownMs);
    // For 600 and 400 the timer runs 200 ms; a total not above the shown time gives 1 ms.
    if (HasWindow()) m_closeTimer.start(std::max(totalMs - shownMs, 1));
}

void CSplash::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0, 0, 32));
    painter.drawPixmap(0, 0, m_picture);
}
