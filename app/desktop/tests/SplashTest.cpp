// The splash window offscreen with a recorded wait: its close timer, its place and its picture.
#include "app/desktop/Splash.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A single plain colour, so that one pixel read back from the window is enough to recognise the
// picture.
QPixmap Picture()
{
    QPixmap picture(120, 80);
    picture.fill(QColor(200, 100, 0));
    return picture;
}

TEST(Splash, CloseTimerRunsTheRestOfTheTotalTimeAtLeastOneMillisecond)
{
    // The timer gets total minus shown, but at least 1: 2000 - 1500 gives 500, while 1000 - 1000 =
    // 0 and 500 - 1000 = -500 both become 1.
    struct SCase {
        int total, shown, timer;
    } cases[] = {{2000, 1500, 500}, {1000, 1000, 1}, {500, 1000, 1}};
    for (const SCase& c : cases) {
        std::vector<int> waits;
        CSplash splash({[&](int ms) { waits.push_back(ms); }, Picture});
        splash.Show(c.total, c.shown);
        EXPECT_EQ(waits, std::vector<int>{c.shown});
        EXPECT_TRUE(splash.isVisible());
        EXPECT_TRUE(splash.CloseTimer().isActive());
        EXPECT_EQ(splash.CloseTimer().interval(), c.timer) << c.total << " " << c.shown;
    }
}

TEST(Splash, WithoutPictureNoWindowButTheSameWait)
{
    std::vector<int> waits;
    // A null pixmap stands for a missing picture: no window and no timer, yet the wait is still
    // called with 1500.
    CSplash splash({[&](int ms) { waits.push_back(ms); }, [] { return QPixmap(); }});
    splash.Show(2000, 1500);
    EXPECT_EQ(waits, std::vector<int>{1500});
    EXPECT_FALSE(splash.HasWindow());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.CloseTimer().isActive());
}

TEST(Splash, PictureSizedCentredOnTopAndClosedByTheTimer)
{
    CSplash splash({[](int) {}, Picture});
    splash.Show(1000, 1000);
    EXPECT_EQ(splash.size(), QSize(120, 80));
    EXPECT_EQ(splash.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.grab().toImage().pixelColor(60, 40), QColor(200, 100, 0));
    // Total and shown time are equal, so the timer runs for 1 ms; it can fire only once qWaitFor
    // processes events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 1000));
}

TEST(Splash, RealWaitHoldsForTheShownTime)
{
    // An empty wait function makes the splash use its real wait.
    CSplash splash({{}, Picture});
    QElapsedTimer clock;
    clock.start();
    splash.Show(60, 50);
    // 45 rather than 50 leaves room for a timer that ends slightly early.
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_EQ(splash.CloseTimer().interval(), 10);
}

} // namespace
