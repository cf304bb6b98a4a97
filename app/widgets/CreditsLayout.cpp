/*
 * Turns the markup into positioned pieces in one pass and paints them into a normal and a hover
 * image. Pieces gather on a pending line, where they get their x at once; the shift for alignment
 * and the y wait until FinishLine knows the width and height of the line. Font tags work as a
 * stack, while a link is a flag with one style and one target. Piece and link rectangles use the
 * pixel coordinates of the images, so a link can be copied out by its rectangle. Layout and
 * rendering need the same measurer, or the measured sizes will not fit the drawn text.
 */
#include "app/widgets/CreditsLayout.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

enum { kLeft = 0, kCentre = 1, kRight = 2 };
enum { kTop = 0, kMiddle = 1, kBottom = 2 };

// Alignment that goes with a font tag; its stack is pushed and popped together with the font
// stack.
struct SGeneral {
    int align = kCentre;
    int valign = kMiddle;
};

// A link's look: every unset part comes from the font current when the link is drawn.
struct SLinkStyle {
    // Size 0, an empty face, -10 and an empty optional each mean unset; the style fields otherwise
    // hold 0 for off and 1 for on.
    int size = 0;
    QString face;
    int bold = -10, italic = -10, underline = -10, strikeout = -10;
    std::optional<QColor> color;
    std::optional<QColor> background;

    SCreditsFont Resolve(const SCreditsFont& current) const
    {
        SCreditsFont font = current;
        if (size > 0) font.size = size;
        if (!face.isEmpty()) font.face = face;
        if (bold != -10) font.bold = bold != 0;
        if (italic != -10) font.italic = italic != 0;
        if (underline != -10) font.underline = underline != 0;
        if (strikeout != -10) font.strikeout = strikeout != 0;
        if (color) font.color = *color;
        // An invalid colour counts as set, so "none" takes away a background that the current font
        // has.
        if (background) font.background = *background;
        return font;
    }
};

using Attributes = std::vector<std::pair<QString, QString>>;

// The leading integer of the text (after spaces), 0 when there is none.
int ToInt(const QString& text)
{
    // "12px" gives 12; a lone sign, or a number too large for int, gives 0.
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == '-' || trimmed[end] == '+')) ++end;
    while (end < trimmed.size() && trimmed[end].isDigit()) ++end;
    bool ok = false;
    const int value = trimmed.left(end).toInt(&ok);
    return ok ? value : 0;
}

// "r,g,b", "none" or "transparant" (invalid colour); nullopt when the value changes nothing.
std::optional<QColor> ParseColor(const QString& value)
{
    const QString lower = value.toLower();
    if (lower == "none" || lower == "transparant") return QColor();
    const QStringList parts = value.split(',');
    if (value.isEmpty() || parts.size() < 3) return std::nullopt;
    // Channels are clamped one by one: "300,-5,x" becomes 255, 0, 0. Parts after the third are
    // ignored.
    auto channel = [](const QString& part) { return std::clamp(ToInt(part), 0, 255); };
    return QColor(channel(parts[0]), channel(parts[1]), channel(parts[2]));
}

// For b, i, u and s: "-x" switches it off, else the letter anywhere switches it on.
void ApplyStyle(const QString& value, const std::function<void(char letter, bool on)>& set)
{
    const QString lower = value.toLower();
    for (char letter : {'b', 'i', 'u', 's'}) {
        // The minus form is looked for first and wins if both occur. "bi-u" switches bold and
        // italic on and underline off, and leaves strikeout as it was.
        if (lower.contains(QString('-') + letter))
            set(letter, false);
        else if (lower.contains(QChar(letter)))
            set(letter, true);
    }
}

// Collects name="value" pairs in their order, names in lower case and values as written.
// Duplicates are kept; since the tag handlers go through the list in order, the last usable one
// counts.
Attributes ParseAttributes(const QString& text)
{
    Attributes attributes;
    QString name;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c == '=') {
            const QChar quote = i + 1 < n ? text[i + 1] : QChar();
            // A value must be quoted directly after the '='. Otherwise the name is dropped and the
            // scan goes on, so the attribute is ignored.
            if (quote != '"' && quote != '\'') {
                name.clear();
                ++i;
                continue;
            }
            const QChar other = quote == '"' ? QChar('\'') : QChar('"');
            QString value;
            int j = i + 2;
            // The other kind of quote is left out of the value. With no closing quote the value
            // runs to the end of the tag, and the scan ends there.
            for (; j < n && text[j] != quote; ++j)
                if (text[j] != other) value += text[j];
            while (name.endsWith(' ')) name.chop(1);
            attributes.emplace_back(name.trimmed().toLower(), value);
            name.clear();
            i = j + 1;
            continue;
        }
        if (c == ' ') {
            // Spaces may stand between a name and its '='; before another word they end it.
            int k = i;
            while (k < n && text[k] == ' ') ++k;
            // In "big size" the word "big" is dropped, while in "size =" the name is kept.
            if (k < n && text[k] != '=') name.clear();
            i = k;
            continue;
        }
        name += c;
        ++i;
    }
    return attributes;
}

class CLayoutBuilder {
public:
    // Measurer and loader are held by reference and must outlive the builder. Both stacks get a
    // first entry, which gives text outside any font tag its look.
    CLayoutBuilder(int width, ITextMeasurer& measurer, const CreditsImageLoader& loadImage, const QColor& ruleColor)
        : m_measurer(measurer), m_loadImage(loadImage), m_ruleColor(ruleColor)
    {
        m_layout.width = width;
        m_fonts.emplace_back();
        m_general.emplace_back();
    }

    SCreditsLayout Run(const QString& content)
    {
        // The added newline closes the last line. It also means that empty content is one blank
        // line high, and that content ending in a newline gets a blank line below.
        const QString text = content + '\n';
        QString run;
        auto flush = [&] {
            if (!run.isEmpty()) AddTextRun(run);
            run.clear();
        };
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == '<') {
                // The text before a tag must become a piece now, before the tag can change the
                // font or link.
                flush();
                const int end = int(text.indexOf('>', i + 1));
                if (end < 0) break; // an unfinished tag ends the text
                HandleTag(text.mid(i + 1, end - i - 1));
                i = end;
            } else if (c == '\n') {
                flush();
                LineEnd();
            } else {
                run += c;
            }
        }
        // Needed after an unfinished tag, where the loop ends before the closing newline and a
        // line may still be pending.
        FinishLine();
        m_layout.contentHeight = m_y;
        return std::move(m_layout);
    }

private:
    const SCreditsFont& Font() const { return m_fonts.back(); }
    const SGeneral& General() const { return m_general.back(); }

    // A tag without a space is compared exactly as written; with a space, its name is put in lower
    // case first. Unknown tags are dropped without a trace in the layout.
    void HandleTag(const QString& tag)
    {
        const int space = int(tag.indexOf(' '));
        if (space < 0) {
            if (tag == "/font") {
                // The first entry is never popped, so a surplus /font does no harm and Font() and
                // General() can rely on back().
                if (m_fonts.size() > 1) m_fonts.pop_back();
                if (m_general.size() > 1) m_general.pop_back();
            } else if (tag == "hr") {
                Rule(m_layout.width - 100, 2, m_ruleColor, kCentre);
            } else if (tag == "/a") {
                m_inLink = false;
            } else if (tag == "br") {
                LineEnd();
            } else if (tag == "p") {
                // The first call closes a pending line and the second adds the blank one; with
                // nothing pending, both add a blank line.
                LineEnd();
                LineEnd();
            }
            return;
        }
        const QString name = tag.left(space).toLower();
        const Attributes attributes = ParseAttributes(tag.mid(space + 1));
        if (name == "font") Font(attributes);
        else if (name == "a") Link(attributes);
        else if (name == "img") Image(attributes);
        else if (name == "hr") Rule(attributes);
        else if (name == "br") LineEnd();
        else if (name == "p") {
            LineEnd();
            LineEnd();
        } else if (name == "vspace") {
            int size = 0;
            for (const auto& [key, value] : attributes)
                if (key == "size") size = ToInt(value);
            // The pending line has to be placed first, or the gap would move it down instead of
            // following it.
            FinishLine();
            m_y += size;
        } else if (name == "hspace") {
            // Only the position on the line moves, so the gap counts in the line width used for
            // alignment.
            for (const auto& [key, value] : attributes)
                if (key == "size") m_x += ToInt(value);
        }
    }

    void Font(const Attributes& attributes)
    {
        // Starts from the current entries, so whatever the tag leaves out, or gives with an
        // unusable value, is inherited.
        SCreditsFont font = Font();
        SGeneral general = General();
        for (const auto& [key, value] : attributes) {
            if (key == "size") {
                const int size = ToInt(value);
                if (size >= 1 && size <= 1999) font.size = size;
            } else if (key == "face") {
                font.face = value.left(259);
            } else if (key == "style") {
                ApplyStyle(value, [&](char letter, bool on) {
                    (letter == 'b' ? font.bold : letter == 'i' ? font.italic : letter == 'u' ? font.underline : font.strikeout) = on;
                });
            } else if (key == "color" || key == "background") {
                if (const auto color = ParseColor(value)) (key == "color" ? font.color : font.background) = *color;
            } else if (key == "align") {
                const QString lower = value.toLower();
                if (lower == "left") general.align = kLeft;
                else if (lower == "center") general.align = kCentre;
                else if (lower == "right") general.align = kRight;
            } else if (key == "valign") {
                const QString lower = value.toLower();
                if (lower == "top") general.valign = kTop;
                else if (lower == "middle") general.valign = kMiddle;
                else if (lower == "bottom") general.valign = kBottom;
            }
        }
        m_fonts.push_back(font);
        m_general.push_back(general);
    }

    void Link(const Attributes& attributes)
    {
        // Links do not nest: a new one replaces the style and target of the last, and nothing of
        // the old look carries over. Without an href the target stays empty and the text is not
        // treated as a link.
        m_inLink = true;
        m_link = {};
        m_target.clear();
        for (const auto& [key, value] : attributes) {
            if (key == "href") {
                m_target = value.toStdString();
            } else if (key == "size") {
                const int size = ToInt(value);
                if (size >= 1 && size <= 1999) m_link.size = size;
            } else if (key == "face") {
                m_link.face = value.left(259);
            } else if (key == "style") {
                ApplyStyle(value, [&](char letter, bool on) {
                    (letter == 'b' ? m_link.bold : letter == 'i' ? m_link.italic : letter == 'u' ? m_link.underline : m_link.strikeout) = on ? 1 : 0;
                });
            } else if (key == "color" || key == "background") {
                if (const auto color = ParseColor(value)) (key == "color" ? m_link.color : m_link.background) = *color;
            }
        }
    }

    void Image(const Attributes& attributes)
    {
        int id = -1;
        int border = 2;
        QColor frame;
        for (const auto& [key, value] : attributes) {
            // Only "#number" names an image; any other source leaves the id at -1 and the tag has
            // no effect.
            if (key == "src") id = value.startsWith('#') ? ToInt(value.mid(1)) : -1;
            else if (key == "color") {
                if (const auto color = ParseColor(value)) frame = *color;
            } else if (key == "border") border = std::max(0, ToInt(value));
        }
        if (id < 0 || !m_loadImage) return;
        SCreditsPiece piece;
        piece.kind = SCreditsPiece::Kind::Image;
        piece.image = m_loadImage(id);
        // An image that does not load takes no room on the line.
        if (piece.image.isNull()) return;
        piece.border = border;
        piece.frame = frame;
        piece.hoverFrame = frame;
        if (m_inLink) {
            piece.target = m_target;
            if (m_link.color) piece.hoverFrame = *m_link.color;
        }
        // The border counts on both sides: an image of 32 by 16 with border 2 takes 36 by 20. The
        // room is kept even when no frame colour is set.
        piece.rect = QRect(0, 0, piece.image.width() + 2 * border, piece.image.height() + 2 * border);
        AddPiece(std::move(piece));
    }

    void Rule(const Attributes& attributes)
    {
        int width = m_layout.width - 10;
        int size = 2;
        QColor color = m_ruleColor;
        int align = kCentre;
        for (const auto& [key, value] : attributes) {
            // An empty value keeps the default; otherwise width="" would be read as 0.
            if (value.isEmpty()) continue;
            if (key == "color") {
                if (const auto parsed = ParseColor(value)) color = *parsed;
            } else if (key == "width") width = ToInt(value);
            else if (key == "size") size = ToInt(value);
            else if (key == "align") {
                const QString lower = value.toLower();
                align = lower == "left" ? kLeft : lower == "right" ? kRight : kCentre;
            }
        }
        Rule(width, size, color, align);
    }

    // A rule stands on a line of its own and ignores the font's alignment. It has 2 pixels free
    // above and below, so size 2 takes 6 in height. In a width of 300, a centred rule of 290
    // starts at 150 - 145 = 5.
    void Rule(int width, int size, const QColor& color, int align)
    {
        FinishLine();
        const int x = align == kLeft ? 0 : align == kRight ? m_layout.width - width : m_layout.width / 2 - width / 2;
        SCreditsPiece piece;
        piece.kind = SCreditsPiece::Kind::Rule;
        piece.rect = QRect(x, m_y + 2, width, size);
        piece.color = color;
        m_layout.pieces.push_back(std::move(piece));
        m_y += size + 4;
    }

    // One run stays one piece; there is no wrapping, so a long line extends past the layout width.
    void AddTextRun(const QString& text)
    {
        SCreditsPiece piece;
        piece.text = text;
        piece.font = Font();
        piece.hoverFont = piece.font;
        QSize size = m_measurer.Measure(piece.font, text);
        if (m_inLink) {
            piece.target = m_target;
            piece.hoverFont = m_link.Resolve(piece.font);
            // Room for the larger of both looks, so a bigger hover font does not run into its
            // neighbours.
            size = size.expandedTo(m_measurer.Measure(piece.hoverFont, text));
        }
        piece.rect = QRect(QPoint(0, 0), size);
        AddPiece(std::move(piece));
    }

    void AddPiece(SCreditsPiece piece)
    {
        m_lineHeight = std::max(m_lineHeight, piece.rect.height());
        piece.rect.moveLeft(m_x);
        m_x += piece.rect.width();
        // The vertical alignment is stored with the piece, as the font tag that set it may be
        // closed before the line ends.
        m_line.push_back({std::move(piece), General().valign});
    }

    // Unlike FinishLine, this also moves down when nothing is pending, by the line height of the
    // current font.
    void LineEnd()
    {
        if (!m_line.empty()) {
            FinishLine();
            return;
        }
        m_y += m_measurer.Measure(Font(), QStringLiteral(" ")).height();
        m_x = 0;
    }

    void FinishLine()
    {
        if (!m_line.empty()) {
            const int lineWidth = m_x;
            // Taken when the line ends and applied to the whole line. An alignment whose font tag
            // closes before the newline has no effect on that line.
            const int align = General().align;
            // In a width of 300, a line of 100 moves by 0, 100 or 200 for left, centre and right.
            const int dx = align == kLeft ? 0 : align == kRight ? m_layout.width - lineWidth : m_layout.width / 2 - lineWidth / 2;
            for (auto& [piece, valign] : m_line) {
                const int h = piece.rect.height();
                const int dy = valign == kTop ? 0 : valign == kMiddle ? m_lineHeight / 2 - h / 2 : m_lineHeight - h;
                piece.rect.translate(dx, m_y + dy);
                if (!piece.target.empty()) {
                    // Both lists grow together, so one index serves for rectangle and target. A
                    // link made of several pieces gets an entry for each, and each lights up
                    // separately.
                    m_layout.linkRects.push_back(piece.rect);
                    m_layout.linkTargets.push_back(piece.target);
                }
                m_layout.pieces.push_back(std::move(piece));
            }
            m_y += m_lineHeight;
        }
        m_line.clear();
        m_x = 0;
        m_lineHeight = 0;
    }

    ITextMeasurer& m_measurer;
    const CreditsImageLoader& m_loadImage;
    QColor m_ruleColor;
    SCreditsLayout m_layout;
    std::vector<SCreditsFont> m_fonts;
    std::vector<SGeneral> m_general;
    bool m_inLink = false;
    SLinkStyle m_link;
    std::string m_target;
    std::vector<std::pair<SCreditsPiece, int>> m_line;
    int m_x = 0;
    int m_y = 0;
    int m_lineHeight = 0;
};

void DrawPiece(QPainter& painter, ITextMeasurer& measurer, const SCreditsPiece& piece, bool hover)
{
    switch (piece.kind) {
    case SCreditsPiece::Kind::Rule:
        if (piece.color.isValid()) painter.fillRect(piece.rect, piece.color);
        break;
    case SCreditsPiece::Kind::Image: {
        const QColor frame = hover ? piece.hoverFrame : piece.frame;
        // The frame fills the whole rectangle and the image is drawn over it, which leaves the
        // border visible.
        if (frame.isValid()) painter.fillRect(piece.rect, frame);
        painter.drawImage(piece.rect.topLeft() + QPoint(piece.border, piece.border), piece.image);
        break;
    }
    case SCreditsPiece::Kind::Text: {
        const SCreditsFont& font = hover ? piece.hoverFont : piece.font;
        // Measured again for the font in use, because the piece's rectangle may be larger to make
        // room for the other look.
        const QSize size = measurer.Measure(font, piece.text);
        if (font.background.isValid()) painter.fillRect(QRect(piece.rect.topLeft(), size), font.background);
        measurer.Draw(painter, piece.rect.topLeft(), font, piece.text);
        break;
    }
    }
}

} // namespace

SCreditsLayout LayoutCredits(const QString& content, int width, ITextMeasurer& measurer,
                             const CreditsImageLoader& loadImage, const QColor& ruleColor)
{
    return CLayoutBuilder(width, measurer, loadImage, ruleColor).Run(content);
}

void RenderCredits(const SCreditsLayout& layout, ITextMeasurer& measurer, QImage& normal, QImage& hover)
{
    // At least one pixel each way, since an empty image cannot be painted on; the upper limit cuts
    // off what lies below it.
    const int height = std::clamp(layout.contentHeight, 1, kCreditsImageHeight);
    const int width = std::max(layout.width, 1);
    normal = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Left transparent so that the control's own background shows between the letters.
    normal.fill(Qt::transparent);
    hover = normal;
    QPainter normalPainter(&normal);
    QPainter hoverPainter(&hover);
    for (const SCreditsPiece& piece : layout.pieces) {
        DrawPiece(normalPainter, measurer, piece, false);
        // Pieces without a target look the same in both images.
        DrawPiece(hoverPainter, measurer, piece, !piece.target.empty());
    }
}
