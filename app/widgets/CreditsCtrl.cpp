/*
 * Shows the laid-out credits by copying from two ready-made images, so a scroll step costs no text
 * layout. m_offset is the content row at the top of the window; painting, hit testing and the
 * hover rectangle all convert with it and wrap at the content height, and must stay in agreement.
 * Timer ticks and dragging change the offset, while Layout rebuilds the images and link rectangles
 * together. Painting and mouse handling only read these.
 */
#include "app/widgets/CreditsCtrl.h"

#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/LinkOpener.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace {

// The toolkit's fonts: the face at the pixel size, drawn from the top of the line.
class CQtTextMeasurer : public ITextMeasurer {
public:
    // The height is that of the font's line and does not depend on the text, so a single space
    // measures an empty line.
    QSize Measure(const SCreditsFont& font, const QString& text) override
    {
        const QFontMetrics metrics(ToQFont(font));
        return {metrics.horizontalAdvance(text), metrics.height()};
    }
    void Draw(QPainter& painter, const QPoint& topLeft, const SCreditsFont& font, const QString& text) override
    {
        const QFont qfont = ToQFont(font);
        painter.setFont(qfont);
        painter.setPen(font.color);
        // drawText takes the baseline, so the ascent is added: a top of 40 and an ascent of 12
        // give 52.
        painter.drawText(topLeft + QPoint(0, QFontMetrics(qfont).ascent()), text);
    }

private:
    static QFont ToQFont(const SCreditsFont& font)
    {
        QFont qfont(font.face);
        qfont.setPixelSize(font.size);
        qfont.setBold(font.bold);
        qfont.setItalic(font.italic);
        qfont.setUnderline(font.underline);
        qfont.setStrikeOut(font.strikeout);
        return qfont;
    }
};

// Shared by all controls of the process, so only the very first paint of any of them reports it.
bool g_firstPaintOfProcess = true;

} // namespace

CCreditsCtrl::CCreditsCtrl(QWidget* parent, std::unique_ptr<ITextMeasurer> measurer, CreditsImageLoader loadImage)
    : QWidget(parent), m_measurer(measurer ? std::move(measurer) : std::make_unique<CQtTextMeasurer>()),
      m_loadImage(loadImage ? std::move(loadImage) : [](int id) { return LoadBitmapResource(id).toImage(); })
{
    m_backgroundColor = palette().color(QPalette::Window);
    // Without tracking, moves would arrive only while a button is down and links could not light
    // up.
    setMouseTracking(true);
    // Qt no longer clears the window first, so paintEvent, or the background painter in its place,
    // has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CCreditsCtrl::~CCreditsCtrl() = default;

bool CCreditsCtrl::CreateFromControl(QWidget* dialog, int placeholderId)
{
    QWidget* placeholder = FindControl(dialog, placeholderId);
    if (!placeholder) return false;
    QWidget* parent = placeholder->parentWidget();
    setParent(parent);
    QLayout* layout = parent ? parent->layout() : nullptr;
    // The layout hands the placeholder's item back to us.
    const std::unique_ptr<QLayoutItem> replaced(layout ? layout->replaceWidget(placeholder, this) : nullptr);
    // Reached without a layout and also when the layout does not hold the placeholder.
    if (!replaced) setGeometry(placeholder->geometry());
    placeholder->hide();
    // Needed because setParent hides a widget.
    show();
    return true;
}

QString CCreditsCtrl::SetContent(const QString& content)
{
    QString previous = std::exchange(m_content, content);
    Layout();
    return previous;
}

void CCreditsCtrl::Layout()
{
    m_layout = LayoutCredits(m_content, width(), *m_measurer, m_loadImage, palette().color(QPalette::Dark));
    RenderCredits(m_layout, *m_measurer, m_normal, m_hover);
    // The index belongs to the old list of links; the next mouse move or tick finds the new one.
    m_hovered = -1;
    update();
}

void CCreditsCtrl::StartScrolling()
{
    m_timer.start(m_initialDelay);
}

void CCreditsCtrl::OnTimer()
{
    // Replaces the initial delay after the first tick, and gets the timer going again when a drag
    // ends.
    m_timer.start(m_scrollInterval);
    if (!isVisible()) return;
    // The offset equal to the content height looks the same as 0, so the next step is 1: with a
    // height of 500 it runs 499, 500, 1.
    if (++m_offset > m_layout.contentHeight) m_offset = 1;
    const QPoint point = mapFromGlobal(QCursor::pos());
    // The text moves under a resting mouse, so hover is checked at each step, but not where
    // another widget covers this one.
    if (rect().contains(point) && QApplication::widgetAt(QCursor::pos()) == this) UpdateHover(point);
    update();
}

int CCreditsCtrl::HitTestLink(const QPoint& point) const
{
    QPoint content = point;
    if (Scrolls()) {
        int row = point.y() + m_offset;
        // With a height of 500 and an offset of 450, window row 90 is 540, which is content row
        // 40. One subtraction is enough because the window is lower than the content.
        if (row >= m_layout.contentHeight) row -= m_layout.contentHeight;
        content.setY(row);
    }
    for (size_t i = 0; i < m_layout.linkRects.size(); ++i)
        if (m_layout.linkRects[i].contains(content)) return int(i);
    return -1;
}

// The reverse of HitTestLink. With a content height of 500, a window of 200 and an offset of 450,
// a link at row 40 appears in the second copy, at 40 - 450 + 500 = 90.
QRect CCreditsCtrl::ScreenRect(const QRect& content) const
{
    if (!Scrolls()) return content;
    if (content.top() - m_offset + m_layout.contentHeight < height())
        return content.translated(0, m_layout.contentHeight - m_offset);
    return content.translated(0, -m_offset);
}

void CCreditsCtrl::UpdateHover(const QPoint& point)
{
    const int link = HitTestLink(point);
    setCursor(link >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (link != m_hovered) {
        m_hovered = link;
        update();
    }
}

void CCreditsCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool redrawAll = m_dragging || g_firstPaintOfProcess;
    if (m_painter)
        m_painter(painter, rect(), redrawAll);
    else
        painter.fillRect(rect(), m_backgroundColor);
    const int contentHeight = m_layout.contentHeight;
    if (Scrolls()) {
        // The rest of the content comes first and its beginning follows below: at offset 450 of
        // 500 in a window of 200, rows 450 to 499 go to the top and rows 0 to 149 start at 50.
        const int shown = std::min(height(), contentHeight - m_offset);
        if (shown > 0) painter.drawImage(QRect(0, 0, width(), shown), m_normal, QRect(0, m_offset, width(), shown));
        if (contentHeight - m_offset < height()) {
            const int top = contentHeight - m_offset;
            painter.drawImage(QRect(0, top, width(), height() - top), m_normal, QRect(0, 0, width(), height() - top));
        }
    } else {
        painter.drawImage(0, 0, m_normal);
    }
    if (m_hovered >= 0 && m_hovered < int(m_layout.linkRects.size())) {
        const QRect content = m_layout.linkRects[size_t(m_hovered)];
        const QRect screen = ScreenRect(content);
        painter.save();
        painter.setClipRect(screen);
        // The normal text is already there and the hover image is transparent between its letters,
        // so the background is painted again first. The clip confines the painter callback to the
        // link.
        if (m_painter)
            m_painter(painter, screen, redrawAll);
        else
            painter.fillRect(screen, m_backgroundColor);
        painter.restore();
        painter.drawImage(screen, m_hover, content);
    }
    g_firstPaintOfProcess = false;
}

void CCreditsCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CCreditsCtrl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A running timer keeps its interval instead of going back to the initial delay.
    if (!m_timer.isActive() && !m_dragging) StartScrolling();
}

void CCreditsCtrl::Follow(const std::string& target)
{
    if (target.empty() || target[0] != '#') {
        FollowLinkTarget(target);
        return;
    }
    // "#12#abc" calls callback 12 with "abc", "#12" calls it with no argument and "#12#" with an
    // empty one. A number that does not parse or has no callback is ignored.
    const size_t second = target.find('#', 1);
    const std::string number = target.substr(1, second == std::string::npos ? std::string::npos : second - 1);
    bool ok = false;
    const int n = QString::fromStdString(number).toInt(&ok);
    const auto it = ok ? m_callbacks.find(n) : m_callbacks.end();
    if (it == m_callbacks.end() || !it->second) return;
    if (second == std::string::npos)
        it->second(std::nullopt);
    else
        it->second(QString::fromStdString(target.substr(second + 1)));
}

void CCreditsCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    if (const int link = HitTestLink(point); link >= 0) {
        m_hovered = -1;
        update();
        // Comes last, so nothing of the control is touched here after a callback has run.
        Follow(m_layout.linkTargets[size_t(link)]);
        return;
    }
    if (!m_dragAllowed || !Scrolls()) return;
    m_timer.stop();
    m_dragging = true;
    // The content row under the mouse, which the drag keeps there.
    m_dragAnchor = point.y() + m_offset;
    update();
}

void CCreditsCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        const int height = std::max(m_layout.contentHeight, 1);
        // The second remainder makes negative values wrap: anchor 30, mouse at 50 and height 500
        // give -20, then 480.
        m_offset = ((m_dragAnchor - point.y()) % height + height) % height;
        update();
        return;
    }
    if (rect().contains(point)) UpdateHover(point);
}

void CCreditsCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    m_dragging = false;
    // Takes one step at once and restarts the timer that the press stopped.
    OnTimer();
}

void CCreditsCtrl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_hovered >= 0) {
        m_hovered = -1;
        update();
    }
}
