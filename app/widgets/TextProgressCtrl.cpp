/*
 * Paints a progress bar with its text in two colours, split where the bar ends. SetPos and
 * paintEvent compute the split with the same rounding, which lets SetPos skip the repaint when no
 * pixel would change.
 */
#include "app/widgets/TextProgressCtrl.h"

#include <QPainter>

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QWidget(parent),
      // The active colours: the control may be made inside a pane that is still disabled.
      m_barColor(palette().color(QPalette::Active, QPalette::ButtonText)),
      m_backgroundColor(palette().color(QPalette::Active, QPalette::Button))
{
    // The paint covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetPos(double fraction)
{
    m_fraction = fraction;
    // Rounds to the nearest pixel: a width of 200 at 0.333 gives 66.6 + 0.5, cut to 67.
    const int filled = static_cast<int>(width() * fraction + 0.5);
    if (filled == m_filledWidth) return;
    m_filledWidth = filled;
    repaint();
}

void CTextProgressCtrl::SetText(const QString& text)
{
    m_text = text;
    // No real width equals -1, so the next SetPos repaints even if the bar has not moved.
    m_filledWidth = -1;
    update();
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    const int split = client.left() + static_cast<int>(client.width() * m_fraction + 0.5);
    const QRect filled(client.left(), client.top(), split - client.left(), client.height());
    // QRect::right() is the last column inside, hence the + 1: with 200 columns and a split at 67,
    // 199 + 1 - 67 leaves 133.
    const QRect empty(split, client.top(), client.right() + 1 - split, client.height());
    painter.fillRect(filled, m_barColor);
    painter.fillRect(empty, m_backgroundColor);

    const QColor inverted(255 - m_barColor.red(), 255 - m_barColor.green(), 255 - m_barColor.blue());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The same text is drawn twice in the same place, and each clip lets through only its own
    // part, so a letter on the split shows both colours.
    painter.setClipRect(filled);
    painter.setPen(inverted);
    painter.drawText(client, flags, m_text);
    painter.setClipRect(empty);
    painter.setPen(m_barColor);
    painter.drawText(client, flags, m_text);
}
