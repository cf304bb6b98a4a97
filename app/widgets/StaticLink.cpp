/*
 * Draws two kinds of label: one that acts as a hyperlink and one that is an etched line with
 * optional text. The link keeps its colour in m_color and copies it into its palette through
 * ApplyColor, so the two change together. The separator stores nothing of its own and works out
 * its whole look from size, text, alignment and palette at each paint.
 */
#include "app/widgets/StaticLink.h"

#include "app/widgets/LinkOpener.h"

#include <QMouseEvent>
#include <QPainter>

const QColor CStaticLink::kUnvisited(0, 0, 255);
const QColor CStaticLink::kVisited(128, 0, 128);

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    ApplyColor();
}

void CStaticLink::ApplyColor()
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, m_color);
    setPalette(colors);
}

void CStaticLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    // The text is stored as the target on the first click, so changing the label's text later does
    // not change where the link leads.
    if (m_target.empty()) m_target = text().toStdString();
    if (m_target.empty()) return;
    if (!FollowLinkTarget(m_target)) return;
    m_color = kVisited;
    ApplyColor();
    update();
}

CSeparator::CSeparator(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void CSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const int w = width();
    // With a height of 20 the horizontal line takes row 10 in the shadow colour and row 11 in the
    // highlight.
    const int h = height();
    // An etched line: the top and left edges in the shadow colour, the bottom and right ones lit.
    auto etched = [&](int x, int y, int cx, int cy) {
        painter.fillRect(x, y, cx - 1, 1, shadow);
        painter.fillRect(x, y, 1, cy - 1, shadow);
        painter.fillRect(x + cx - 1, y, 1, cy, highlight);
        painter.fillRect(x, y + cy - 1, cx, 1, highlight);
    };
    if (w < h) {
        etched(w / 2, 0, 2, h);
        return;
    }
    etched(0, h / 2, w, 2);
    if (text().isEmpty()) return;

    QString shown;
    Qt::Alignment align = Qt::AlignVCenter;
    if (alignment() & Qt::AlignHCenter) {
        shown = "  " + text() + "  ";
        align |= Qt::AlignHCenter;
    } else if (alignment() & Qt::AlignRight) {
        shown = "  " + text();
        align |= Qt::AlignRight;
    } else {
        shown = text() + "  ";
        align |= Qt::AlignLeft;
    }
    // The gap is measured with the same rectangle, flags and string as the drawText below, so it
    // falls where the text goes. The fill must come after the line and before the text.
    const QRect box = painter.boundingRect(rect(), int(align) | Qt::TextSingleLine, shown);
    painter.fillRect(box, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), int(align) | Qt::TextSingleLine, shown);
}
