// The text progress bar painted offscreen: which colours each part shows, and when it repaints.
#include "app/widgets/TextProgressCtrl.h"

#include <QEvent>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor kBar(20, 40, 200);
const QColor kBackground(230, 230, 230);
// The bar colour with each channel taken from 255: 255 - 20 = 235, 255 - 40 = 215, 255 - 200 = 55.
const QColor kInverted(235, 215, 55);

class CPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Returns false so that the event still reaches the bar and is painted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class TextProgressCtrlTest : public ::testing::Test {
protected:
    TextProgressCtrlTest()
    {
        QPalette palette = bar.palette();
        palette.setColor(QPalette::ButtonText, kBar);
        palette.setColor(QPalette::Button, kBackground);
        bar.setPalette(palette);
        bar.SetBarColor(kBar);
        bar.SetBackgroundColor(kBackground);
        QFont font = bar.font();
        // A size in pixels keeps the text independent of the screen's resolution.
        font.setPixelSize(16);
        bar.setFont(font);
        bar.resize(200, 24);
        bar.SetText("Stitching 50%");
    }

    // How many pixels of the grabbed bar have the colour.
    int Count(const QColor& color)
    {
        // Each call paints the bar anew. Just exact matches count, so blended edges of letters do
        // not; the tests ask for more than zero since the number depends on the font.
        const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
        return n;
    }

    CTextProgressCtrl bar;
};

TEST_F(TextProgressCtrlTest, EmptyBarShowsBackgroundAndTextInTheBarColour)
{
    bar.SetPos(0);
    EXPECT_EQ(bar.grab().toImage().pixelColor(1, 1), kBackground);
    EXPECT_GT(Count(kBar), 0);
    EXPECT_EQ(Count(kInverted), 0);
}

// With the bar full, the text lies wholly on the filled part, so it is inverted and no background
// shows.
TEST_F(TextProgressCtrlTest, FullBarShowsTheBarAndTheInvertedText)
{
    bar.SetPos(1);
    EXPECT_EQ(bar.grab().toImage().pixelColor(1, 1), kBar);
    EXPECT_GT(Count(kInverted), 0);
    EXPECT_EQ(Count(kBackground), 0);
}

TEST_F(TextProgressCtrlTest, HalfBarSplitsAtTheFilledWidth)
{
    bar.SetPos(0.5);
    const QImage image = bar.grab().toImage();
    // Half of 200 fills columns 0 to 99, so 100 is the first of the background. Row 1 is near the
    // top edge, clear of the text.
    EXPECT_EQ(image.pixelColor(99, 1), kBar);
    EXPECT_EQ(image.pixelColor(100, 1), kBackground);
}

TEST_F(TextProgressCtrlTest, PositionKeepingTheFilledWidthRepaintsNothing)
{
    bar.show();
    // The first paint has to be over before the counter is installed, or it could be counted as
    // well.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.SetPos(0.5);
    CPaintCounter counter;
    bar.installEventFilter(&counter);
    bar.SetPos(0.501); // 100.7 and 100.3 pixels, truncated to the 100 of 0.5
    bar.SetPos(0.499);
    // No event loop runs between the calls and the checks, so a repaint counts here when SetPos
    // paints before it returns.
    EXPECT_EQ(counter.paints, 0);
    // Now the filled width grows from 100 to 120 pixels, which takes exactly one paint.
    bar.SetPos(0.6);
    EXPECT_EQ(counter.paints, 1);
    bar.removeEventFilter(&counter);
}

} // namespace
