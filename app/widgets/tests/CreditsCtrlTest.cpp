// The credits markup, layout and control with a fake measurer: every character is a square of the
// font's size in its colour, so positions and colours can be checked exactly.
#include "app/widgets/CreditsCtrl.h"
#include "app/widgets/LinkOpener.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CFakeMeasurer : public ITextMeasurer {
public:
    // Three characters at size 12 measure 36 x 12, so the expected rectangles can be worked out by
    // hand.
    QSize Measure(const SCreditsFont& font, const QString& text) override
    {
        return {font.size * int(text.size()), font.size};
    }
    void Draw(QPainter& painter, const QPoint& topLeft, const SCreditsFont& font, const QString& text) override
    {
        // Fills exactly the measured area, so a pixel inside a piece has its font colour and one
        // outside keeps what was there.
        painter.fillRect(QRect(topLeft, Measure(font, text)), font.color);
    }
};

CFakeMeasurer g_measurer;

// Lays out content with the shared measurer, an image source that knows just number 7 (solid
// green, 10 x 6) and grey for rules that name no colour. Any other number yields a null image,
// which stands for one that cannot be found.
SCreditsLayout Layout(const QString& content, int width = 200)
{
    auto image = [](int id) {
        if (id != 7) return QImage();
        QImage image(10, 6, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        return image;
    };
    return LayoutCredits(content, width, g_measurer, image, QColor(128, 128, 128));
}

// The pointers lead into layout.pieces, so they hold only while that layout lives and is not
// assigned anew.
std::vector<const SCreditsPiece*> Texts(const SCreditsLayout& layout)
{
    std::vector<const SCreditsPiece*> texts;
    for (const SCreditsPiece& piece : layout.pieces)
        if (piece.kind == SCreditsPiece::Kind::Text) texts.push_back(&piece);
    return texts;
}

TEST(CreditsLayout, EmptyTextIsOneLineHigh)
{
    const SCreditsLayout layout = Layout("");
    // The layout ends the content with an appended newline, so even empty text makes one line of
    // the default size 12. The heights in the later tests include that newline too.
    EXPECT_EQ(layout.contentHeight, 12);
    EXPECT_TRUE(layout.pieces.empty());
}

TEST(CreditsLayout, FontTagChangesOneRunAndLinesAreCentred)
{
    const SCreditsLayout layout = Layout("<font color=\"255,0,0\" size=\"20\">A</font>B");
    const auto texts = Texts(layout);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->font.color, QColor(255, 0, 0));
    EXPECT_EQ(texts[0]->font.size, 20);
    EXPECT_EQ(texts[1]->font.color, QColor(Qt::black));
    EXPECT_EQ(texts[1]->font.size, 12);
    // One line 32 wide, centred in 200, 20 high; B in its middle.
    EXPECT_EQ(texts[0]->rect, QRect(84, 0, 20, 20));
    // x follows the first piece, 84 + 20 = 104; y centres the smaller letter in the line, (20 -
    // 12) / 2 = 4.
    EXPECT_EQ(texts[1]->rect, QRect(104, 4, 12, 12));
    EXPECT_EQ(layout.contentHeight, 20);

    QImage normal, hover;
    RenderCredits(layout, g_measurer, normal, hover);
    EXPECT_EQ(normal.pixelColor(90, 10), QColor(255, 0, 0));
    EXPECT_EQ(normal.pixelColor(110, 10), QColor(Qt::black));
    // Row 1 is above B, which starts at row 4. Places without text stay transparent, so a
    // background can show through.
    EXPECT_EQ(normal.pixelColor(110, 1).alpha(), 0);
    EXPECT_EQ(normal.pixelColor(10, 10).alpha(), 0);
}

// Each style is applied inside an outer tag that has already set underline, so the cases also show
// what is inherited. "xyz" holds no known letter and leaves underline on, "bi-u" turns it off, and
// "S-B" shows that capitals count too and that switching off what is already off does no harm.
TEST(CreditsLayout, StyleLettersSwitchOnAndDashesSwitchOff)
{
    struct SCase {
        const char* style;
        bool bold, italic, underline, strikeout;
    } cases[] = {
        {"bi-u", true, true, false, false},
        {"xyz", false, false, true, false},
        {"S-B", false, false, true, true},
    };
    for (const SCase& c : cases) {
        // Neither tag is closed; the style then lasts to the end of the text.
        const auto layout = Layout(QString("<font style=\"u\"><font style=\"%1\">x").arg(c.style));
        const SCreditsFont& font = Texts(layout).at(0)->font;
        EXPECT_EQ(font.bold, c.bold) << c.style;
        EXPECT_EQ(font.italic, c.italic) << c.style;
        EXPECT_EQ(font.underline, c.underline) << c.style;
        EXPECT_EQ(font.strikeout, c.strikeout) << c.style;
    }
}

TEST(CreditsLayout, MarkupTable)
{
    // Heights add up from lines of 12. The vspace case is 12 for the line with a, 30 for the gap
    // and 12 for the appended newline, 54 in all. In the last case the line with x is 40 high and
    // the appended newline adds an empty one of 12, which makes 52.
    struct SCase {
        const char* markup;
        int contentHeight;
    } cases[] = {
        {"a\nb", 24},              // two lines
        {"a<br>b", 24},            // br ends the line
        {"<BR>", 12},              // bare tags compare case-sensitively: ignored
        {"a<p>b", 36},             // after text: the line ends and an empty line follows
        {"<p>", 36},               // at the start: two empty lines, then the appended newline
        {"a<vspace size=\"30\">", 54}, // and the appended newline
        {"<font>x</font>", 12},    // a bare font does nothing
        {"<unknown a=\"b\">x", 12},
        {"<font size=\"5000\">x", 12}, // out of range: kept
        {"<font size=\"40\">x</font>\n", 52},
    };
    for (const SCase& c : cases) EXPECT_EQ(Layout(c.markup).contentHeight, c.contentHeight) << c.markup;
}

TEST(CreditsLayout, AttributesAndColours)
{
    // Single quotes, the other quote dropped, a word without '=' ignored, '>' ends the tag.
    auto layout = Layout("<font junk face='Ti\"mes' color=\"1,2\" background=\"0,0,255\">x");
    // Refers into the layout's pieces, so it must not be used once layout is assigned again below.
    const SCreditsFont& font = Texts(layout).at(0)->font;
    EXPECT_EQ(font.face, "Times");
    EXPECT_EQ(font.color, QColor(Qt::black)); // one comma: unchanged
    EXPECT_EQ(font.background, QColor(0, 0, 255));
    layout = Layout("<font background=\"0,0,255\"><font background=\"transparant\">x");
    // An invalid QColor means no background; here it replaces the blue inherited from the outer
    // tag.
    EXPECT_FALSE(Texts(layout).at(0)->font.background.isValid());
    // Alignment belongs to the line, so one text can mix both, and the value is compared without
    // regard to case. QRect::right() is the last column inside, hence 199 for a width of 200.
    layout = Layout("<font align=\"LEFT\">ab\n<font align=\"right\">c");
    EXPECT_EQ(Texts(layout).at(0)->rect.left(), 0);
    EXPECT_EQ(Texts(layout).at(1)->rect.right(), 199);
    layout = Layout("<font valign=\"top\">a<font size=\"20\">B");
    // Centred, the small letter would start at row 4 of the 20 high line; aligned to the top it
    // starts at 0.
    EXPECT_EQ(Texts(layout).at(0)->rect.top(), 0);
    layout = Layout("a<hspace size=\"10\">b");
    // Pieces that touch already differ by 1 here, because right() is inclusive; the gap of 10
    // makes it 11.
    EXPECT_EQ(Texts(layout).at(1)->rect.left() - Texts(layout).at(0)->rect.right(), 11);
}

// A bare rule takes half the width, 100 of 200, and is 2 high; one with attributes takes the width
// less 10, so it starts at x 5 when centred. Either starts 2 pixels below the top of its place.
TEST(CreditsLayout, RulesBareAndSized)
{
    auto layout = Layout("<hr>");
    ASSERT_EQ(layout.pieces.size(), 1u);
    EXPECT_EQ(layout.pieces[0].rect, QRect(50, 2, 100, 2));
    EXPECT_EQ(layout.pieces[0].color, QColor(128, 128, 128));
    layout = Layout("<hr size=\"4\">");
    EXPECT_EQ(layout.pieces[0].rect, QRect(5, 2, 190, 4));
    layout = Layout("ab<hr color=\"255,0,0\" width=\"\" align=\"left\" size=\"3\">");
    // The text line takes 12 rows and the rule starts 2 below it, at 14.
    EXPECT_EQ(layout.pieces[1].rect, QRect(0, 14, 190, 3)); // the line ends first; empty width ignored
    EXPECT_EQ(layout.pieces[1].color, QColor(255, 0, 0));
    // The text line, the rule, 2 rows of room above and below it, and the line of the appended
    // newline: 31.
    EXPECT_EQ(layout.contentHeight, 12 + 3 + 4 + 12);
}

TEST(CreditsLayout, ImagesWithFramesAndLinks)
{
    auto layout = Layout("<img src=\"#7\" border=\"3\" color=\"0,0,255\"><img src=\"7\"><img src=\"#8\">");
    // The source needs the # before its number, and image 8 does not exist, so two of the three
    // tags leave no piece.
    ASSERT_EQ(layout.pieces.size(), 1u);
    // A border of 3 on each side turns 10 x 6 into 16 x 12; the first image pixel is then at (3,
    // 3) from the corner.
    EXPECT_EQ(layout.pieces[0].rect.size(), QSize(16, 12));
    QImage normal, hover;
    RenderCredits(layout, g_measurer, normal, hover);
    const QPoint corner = layout.pieces[0].rect.topLeft();
    EXPECT_EQ(normal.pixelColor(corner), QColor(0, 0, 255));
    EXPECT_EQ(normal.pixelColor(corner + QPoint(3, 3)), QColor(Qt::green));

    layout = Layout("<a href=\"https://x.example/\" color=\"255,0,0\">go <img src=\"#7\"></a>");
    // One link gives a rectangle for each of its pieces, here the text and the image.
    ASSERT_EQ(layout.linkRects.size(), 2u);
    RenderCredits(layout, g_measurer, normal, hover);
    EXPECT_EQ(hover.pixelColor(layout.linkRects[1].topLeft()), QColor(255, 0, 0));
    // The image is solid green, so a clear corner shows that the rectangle includes room for a
    // frame, which appears in the hover look alone.
    EXPECT_EQ(normal.pixelColor(layout.linkRects[1].topLeft()).alpha(), 0);
}

TEST(CreditsLayout, LinksTakeTheirLookOnlyInTheHoverImage)
{
    const auto layout = Layout("<a href=\"#1\" color=\"0,0,255\" size=\"14\">ab</a>c");
    ASSERT_EQ(layout.linkRects.size(), 1u);
    EXPECT_EQ(layout.linkTargets[0], "#1");
    // The normal text needs 24 x 12 and the hover text 28 x 14. Reserving the larger one keeps the
    // text after the link in place when the mouse enters.
    EXPECT_EQ(layout.linkRects[0].size(), QSize(28, 14)); // the wider of the two looks
    QImage normal, hover;
    RenderCredits(layout, g_measurer, normal, hover);
    // One pixel inwards lies on the text in both looks, although the normal one does not fill the
    // rectangle.
    const QPoint inside = layout.linkRects[0].topLeft() + QPoint(1, 1);
    EXPECT_EQ(normal.pixelColor(inside), QColor(Qt::black));
    EXPECT_EQ(hover.pixelColor(inside), QColor(0, 0, 255));
}

// The control is 200 wide, like the default of Layout, so the same centring sums apply, and 50
// high, which decides whether content fits or scrolls.
class CreditsCtrlTest : public ::testing::Test {
protected:
    CreditsCtrlTest() : control(nullptr, std::make_unique<CFakeMeasurer>())
    {
        control.SetBackgroundColor(kFace);
        control.resize(200, 50);
    }
    // Renders the whole control anew at each call, so it shows the current offset and hover state.
    QColor At(int x, int y) { return control.grab().toImage().pixelColor(x, y); }
    // 10 lines of 12 pixels: 120 high, a link on the first line.
    void TallContent() { control.SetContent("<a href=\"https://www.example.org/\" color=\"0,0,255\">L</a>\n1\n2\n3\n4\n5\n6\n7\n8\n9"); }

    const QColor kFace{200, 200, 200};
    CCreditsCtrl control;
};

TEST_F(CreditsCtrlTest, FittingTextIsDrawnAtTheTopAndHitWithoutOffset)
{
    control.SetContent("<a href=\"#1\">ab</a>");
    control.show();
    control.SetScrollOffset(5);
    EXPECT_EQ(At(100, 6), QColor(Qt::black));
    // The text is 24 wide and spans x 88 to 111 in rows 0 to 11, so (100, 6) is on the link and
    // (100, 20) is below it.
    EXPECT_EQ(control.HitTestLink(QPoint(100, 6)), 0);
    EXPECT_EQ(control.HitTestLink(QPoint(100, 20)), -1);
}

TEST_F(CreditsCtrlTest, TimerScrollsAndWrapsAfterTheEnd)
{
    TallContent();
    control.show();
    EXPECT_EQ(control.GetContentHeight(), 120);
    // Called directly, so the number of steps does not depend on real time.
    control.OnTimer();
    EXPECT_EQ(control.GetScrollOffset(), 1);
    // Offset 120 equals the content height and shows the same picture as 0, so the next step leads
    // to 1 and not to 121.
    control.SetScrollOffset(120);
    control.OnTimer();
    EXPECT_EQ(control.GetScrollOffset(), 1);
}

TEST_F(CreditsCtrlTest, HitAtTheWrappedOffsetFindsTheFirstLine)
{
    TallContent();
    control.show();
    control.SetScrollOffset(100); // rows 100..119 at the top, then the text again from row 0 at y 20
    // y 25 is row 125, which wraps to row 5 of the first line; the link letter spans x 94 to 105
    // there. y 5 is row 105, in a line without a link.
    EXPECT_EQ(control.HitTestLink(QPoint(100, 25)), 0);
    EXPECT_EQ(control.HitTestLink(QPoint(100, 5)), -1);
    EXPECT_EQ(At(100, 25), QColor(Qt::black));
}

TEST_F(CreditsCtrlTest, DraggingUpPastTheTopContinuesFromTheEnd)
{
    TallContent();
    control.show();
    // x 150 is clear of the link in the middle, so the press starts a drag.
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_TRUE(control.IsDragging());
    EXPECT_FALSE(control.ScrollTimer().isActive());
    QTest::mouseMove(&control, QPoint(150, 40));
    // Moving down by 30 takes the offset from 0 to -30, which wraps to 120 - 30 = 90.
    EXPECT_EQ(control.GetScrollOffset(), 90);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(150, 40));
    // The release also restarts the timer, which the press had stopped so that it would not work
    // against the hand.
    EXPECT_FALSE(control.IsDragging());
    EXPECT_TRUE(control.ScrollTimer().isActive());
}

TEST_F(CreditsCtrlTest, FittingTextIsNotDragged)
{
    control.SetContent("short");
    control.show();
    // One line of 12 fits into 50 rows, so there is nothing to scroll and the press starts no
    // drag.
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_FALSE(control.IsDragging());
}

TEST_F(CreditsCtrlTest, HoveredLinkShowsItsLook)
{
    control.SetContent("<a href=\"#1\" color=\"0,0,255\">ab</a>");
    control.show();
    // Layout coordinates serve as control coordinates here because the text fits and is drawn
    // without an offset.
    const QPoint inside = control.GetLayout().linkRects.at(0).center();
    EXPECT_EQ(At(inside.x(), inside.y()), QColor(Qt::black));
    QTest::mouseMove(&control, inside);
    EXPECT_EQ(control.GetHoveredLink(), 0);
    EXPECT_EQ(At(inside.x(), inside.y()), QColor(0, 0, 255));
    QTest::mouseMove(&control, QPoint(2, 40));
    EXPECT_EQ(control.GetHoveredLink(), -1);
    EXPECT_EQ(At(inside.x(), inside.y()), QColor(Qt::black));
}

TEST_F(CreditsCtrlTest, CallbackTargetsCallByNumber)
{
    // Joins number and argument into one string, so that a call without an argument ("1") differs
    // from one with it ("1:x").
    std::vector<std::string> calls;
    control.RegisterCallback(1, [&](const std::optional<QString>& argument) {
        calls.push_back(argument ? "1:" + argument->toStdString() : "1");
    });
    control.SetContent("<a href=\"#1#x\">aa</a>\n<a href=\"#1\">bb</a>\n<a href=\"#9#y\">cc</a>");
    control.resize(200, 100);
    control.show();
    // Clicks in text order. Number 9 has no callback, so its click must leave no trace in the
    // list.
    for (const QRect& link : control.GetLayout().linkRects) QTest::mouseClick(&control, Qt::LeftButton, {}, link.center());
    EXPECT_EQ(calls, (std::vector<std::string>{"1:x", "1"}));
}

TEST_F(CreditsCtrlTest, OtherTargetsGoThroughTheSafeOpener)
{
    std::vector<std::string> opened;
    int beeps = 0;
    // Replaces opening and beeping until the end of the test, so no browser starts. The first
    // function reports success; the file address must not reach it and is answered with a beep.
    CLinkOpenerScope scope({[&](const std::string& a) { opened.push_back(a); return true; }, [&] { ++beeps; }});
    control.SetContent("<a href=\"https://www.example.org/\">aa</a>\n<a href=\"file:///bin/sh\">bb</a>");
    control.show();
    for (const QRect& link : control.GetLayout().linkRects) QTest::mouseClick(&control, Qt::LeftButton, {}, link.center());
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.org/"});
    EXPECT_EQ(beeps, 1);
}

TEST_F(CreditsCtrlTest, PlaceholderIsReplaced)
{
    QWidget dialog;
    // Stands for the control that the dialog layout reserves; the number property is what the
    // lookup goes by.
    auto* placeholder = new QWidget(&dialog);
    placeholder->setProperty("controlId", 1000);
    placeholder->setGeometry(10, 20, 150, 60);
    auto* credits = new CCreditsCtrl(nullptr, std::make_unique<CFakeMeasurer>());
    ASSERT_TRUE(credits->CreateFromControl(&dialog, 1000));
    EXPECT_EQ(credits->parentWidget(), &dialog);
    // The new control takes over the parent and the place. The placeholder is hidden and not
    // destroyed, and a number that is not in the dialog returns false.
    EXPECT_EQ(credits->geometry(), QRect(10, 20, 150, 60));
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_FALSE(credits->CreateFromControl(&dialog, 999));
}

} // namespace
