// The link label and the separator, offscreen: what a click opens or refuses, and where the
// etched line and the text are painted.
#include "app/widgets/LinkOpener.h"
#include "app/widgets/StaticLink.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the real opener while it lives. Its callbacks capture this, so an instance must
// stay where it was made.
struct SFakeOpener {
    std::vector<std::string> opened;
    int beeps = 0;
    // Declared last so that it is destroyed first, before the members its callbacks write to.
    // Returning true reports that the address was opened.
    CLinkOpenerScope scope{{[this](const std::string& a) { opened.push_back(a); return true; }, [this] { ++beeps; }}};
};

// The link turns to the visited colour after a successful open, both in its getter and in the
// palette it paints its text with.
TEST(StaticLink, WithoutTargetOpensItsTextAndTurnsPurple)
{
    SFakeOpener opener;
    CStaticLink link("https://www.example.org/quilvant");
    link.resize(300, 20);
    EXPECT_EQ(link.GetLinkColor(), CStaticLink::kUnvisited);
    EXPECT_TRUE(link.font().underline());
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://www.example.org/quilvant"});
    EXPECT_EQ(link.GetLinkColor(), CStaticLink::kVisited);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), CStaticLink::kVisited);
    EXPECT_EQ(opener.beeps, 0);
}

// The text is no address here, so the click can succeed through the target alone.
TEST(StaticLink, ItsTargetGoesBeforeTheText)
{
    SFakeOpener opener;
    CStaticLink link("Our web site");
    link.SetTarget("mailto:support@example.org");
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"mailto:support@example.org"});
}

// A local file, a bare path, a script and an address with a blank are turned down before the
// opener is called: nothing is recorded, and one beep sounds.
TEST(StaticLink, RefusedTargetsBeepAndStayBlue)
{
    for (const char* target : {"file:///bin/sh", "/bin/sh", "javascript:alert(1)", "https://a b"}) {
        // A fresh opener and link in each pass start the counts at zero and the colour at
        // unvisited.
        SFakeOpener opener;
        CStaticLink link("x");
        link.SetTarget(target);
        QTest::mouseClick(&link, Qt::LeftButton);
        EXPECT_TRUE(opener.opened.empty()) << target;
        EXPECT_EQ(opener.beeps, 1) << target;
        EXPECT_EQ(link.GetLinkColor(), CStaticLink::kUnvisited) << target;
    }
}

TEST(StaticLink, AnOpenerThatFailsBeeps)
{
    int beeps = 0;
    // The address itself is acceptable here; the opener's false alone causes the beep and keeps
    // the link unvisited.
    CLinkOpenerScope scope({[](const std::string&) { return false; }, [&] { ++beeps; }});
    CStaticLink link("https://www.example.org/");
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(link.GetLinkColor(), CStaticLink::kUnvisited);
}

// With nothing to open, a click is not an error, so there is no beep either.
TEST(StaticLink, EmptyTextAndTargetDoNothing)
{
    SFakeOpener opener;
    CStaticLink link;
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(opener.beeps, 0);
}

// Gives each palette role the separator may paint with a colour of its own, so that a pixel's
// colour tells which part it belongs to.
class SeparatorTest : public ::testing::Test {
protected:
    SeparatorTest()
    {
        QPalette colors = separator.palette();
        colors.setColor(QPalette::Window, kFace);
        colors.setColor(QPalette::Dark, kShadow);
        colors.setColor(QPalette::Light, kLight);
        colors.setColor(QPalette::WindowText, kText);
        separator.setPalette(colors);
        separator.setAutoFillBackground(true);
    }
    // Grabbing paints the widget without showing it. The conversion drops alpha, so pixels compare
    // equal to the opaque colours.
    QImage Grab() { return separator.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Counts from the first column up to but not including the last: 0 to 40 covers 40 pixels.
    static int CountInRow(const QImage& image, int y, const QColor& color, int from, int to)
    {
        int n = 0;
        for (int x = from; x < to; ++x) n += image.pixelColor(x, y) == color;
        return n;
    }

    const QColor kFace{200, 200, 200};
    const QColor kShadow{90, 90, 90};
    const QColor kLight{255, 255, 255};
    const QColor kText{0, 0, 0};
    CSeparator separator;
};

TEST_F(SeparatorTest, CentredTextInterruptsTheLineInTheMiddle)
{
    separator.setText("Memory");
    separator.setAlignment(Qt::AlignHCenter);
    separator.resize(200, 10);
    const QImage image = Grab();
    // The shadow row at height / 2: line at both ends, the text's background in the middle.
    EXPECT_EQ(CountInRow(image, 5, kShadow, 0, 40), 40);
    // Columns 161 to 198 are 38 pixels; column 199, the last, is left out.
    EXPECT_EQ(CountInRow(image, 5, kShadow, 161, 199), 38);
    // The 20 columns around the centre at 100 must be free of the line.
    EXPECT_EQ(CountInRow(image, 5, kShadow, 90, 110), 0);
    EXPECT_EQ(CountInRow(image, 6, kLight, 0, 40), 40);
}

TEST_F(SeparatorTest, NarrowSeparatorIsOnlyAVerticalLine)
{
    separator.setText("Memory");
    separator.resize(10, 200);
    const QImage image = Grab();
    int text = 0;
    for (int y = 0; y < image.height(); ++y) {
        // At width 10 the shadow runs down column 10 / 2 = 5 with the light column beside it at 6.
        // The shadow's lowest pixel is light, which closes the etched edge.
        EXPECT_EQ(image.pixelColor(5, y), y == 199 ? kLight : kShadow) << y;
        EXPECT_EQ(image.pixelColor(6, y), kLight) << y;
        for (int x = 0; x < 10; ++x) text += image.pixelColor(x, y) == kText;
    }
    EXPECT_EQ(text, 0);
}

// No alignment is set, so this also shows that text stands at the left by default. The line's row
// is 16 / 2 = 8.
TEST_F(SeparatorTest, LeftTextLeavesTheLineOnTheRight)
{
    separator.setText("Scratch disks");
    separator.resize(300, 16);
    const QImage image = Grab();
    EXPECT_EQ(CountInRow(image, 8, kShadow, 0, 20), 0);
    EXPECT_EQ(CountInRow(image, 8, kShadow, 200, 299), 99);
}

} // namespace
