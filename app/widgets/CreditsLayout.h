// The credits markup laid out into placed pieces, and the pieces drawn into the credits control's
// two images (normal and hover look; transparent where nothing is drawn).
//
// Markup (a newline is appended to the text first): text outside tags, spaces and '>' included, is
// collected into runs that are never wrapped; a line feed ends the line, and on an empty line adds
// the height of a space in the current font. A tag runs from '<' to the next '>'; its first word,
// lower-cased, is its name; a tag without a space is bare and compared case-sensitively with
// "/font", "hr", "/a", "br" and "p". Attributes: name="value" or name='value' (no space around
// '='; the name lower-cased); a word without '=' and a quote after it is ignored.
//   font size face style color background align valign: pushes the font and alignment, changed
//   /font: pops them (the initial Arial 12, black, centre/middle stays)
//   a href size face style color background: a link and its look while hovered; /a ends it
//   img src="#id" color border: a bitmap of the bundle with a frame (2 pixels, none by default)
//   hr [color width size align]: a rule (bare: layout width - 100 wide; else width - 10; 2 high)
//   br: a line end; p: two; vspace size: ends the line and adds space; hspace size: adds space
// Colours are "r,g,b", "none" or "transparant"; other values change nothing. Every piece with a
// link target gives a link rectangle in content coordinates.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

struct SCreditsFont {
    QString face = QStringLiteral("Arial");
    int size = 12; // character height in pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QColor color = Qt::black;
    QColor background; // invalid: none
};

// How text is measured and drawn: the real one uses the toolkit's fonts; tests use a fake.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // The size of the text on one line.
    virtual QSize Measure(const SCreditsFont& font, const QString& text) = 0;
    // Draws the text in the font's colour with its top-left corner at the point (no background).
    virtual void Draw(QPainter& painter, const QPoint& topLeft, const SCreditsFont& font, const QString& text) = 0;
};

// The bitmap of an id; a null image when it is missing.
using CreditsImageLoader = std::function<QImage(int id)>;

struct SCreditsPiece {
    enum class Kind { Text, Image, Rule };
    Kind kind = Kind::Text;
    QRect rect; // content coordinates
    std::string target; // empty: no link
    // Text: the normal and the hover font (equal outside links).
    QString text;
    SCreditsFont font;
    SCreditsFont hoverFont;
    // Image: the bitmap, its border and frame colours (invalid: none).
    QImage image;
    int border = 0;
    QColor frame;
    QColor hoverFrame;
    // Rule: its colour.
    QColor color;
};

struct SCreditsLayout {
    int width = 0;
    int contentHeight = 0;
    std::vector<SCreditsPiece> pieces;
    std::vector<QRect> linkRects;
    std::vector<std::string> linkTargets;
};

inline constexpr int kCreditsImageHeight = 5000;

// ruleColor: the colour of rules without one of their own.
SCreditsLayout LayoutCredits(const QString& content, int width, ITextMeasurer& measurer,
                             const CreditsImageLoader& loadImage, const QColor& ruleColor);

// Both images, layout width x the content height (at most kCreditsImageHeight), transparent where
// nothing is drawn; the hover image shows links in their hover look.
void RenderCredits(const SCreditsLayout& layout, ITextMeasurer& measurer, QImage& normal, QImage& hover);
