// CCreditsCtrl: a window that shows a text of the credits markup (CreditsLayout.h) and scrolls it
// upwards one pixel per tick, starting again from the top once the end has passed (a text that
// fits is shown unscrolled). The text is laid out only when it or the width changes, into a normal
// and a hover image; links take their hover look and the hand cursor while the mouse is over them.
// A click on a link follows its target: "#n" or "#n#argument" calls the callback registered under
// number n (with the argument, or none), any other target goes through FollowLinkTarget. A press
// elsewhere drags the text up and down (when allowed and the text is higher than the window).
#pragma once

#include "app/widgets/CreditsLayout.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CCreditsCtrl : public QWidget {
public:
    // Paints the background of the rectangle; redrawAll while dragging and on the first paint.
    using BackgroundPainter = std::function<void(QPainter& painter, const QRect& rect, bool redrawAll)>;
    using LinkCallback = std::function<void(const std::optional<QString>& argument)>;

    // A null measurer: the toolkit's fonts. A null image loader: the bundle's bitmaps.
    explicit CCreditsCtrl(QWidget* parent = nullptr, std::unique_ptr<ITextMeasurer> measurer = nullptr,
                          CreditsImageLoader loadImage = {});
    ~CCreditsCtrl() override;

    // Takes the place of the placeholder control (found by id) in its parent's layout, or its
    // geometry when it has no layout; the placeholder is hidden. False when there is none.
    bool CreateFromControl(QWidget* dialog, int placeholderId);

    // Replaces the text and lays it out again; the previous text.
    QString SetContent(const QString& content);
    const QString& GetContent() const { return m_content; }

    void SetDragAllowed(bool allowed) { m_dragAllowed = allowed; }
    void SetInitialDelay(int ms) { m_initialDelay = ms; }
    void SetScrollInterval(int ms) { m_scrollInterval = ms; }
    void SetBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    void SetBackgroundPainter(BackgroundPainter painter) { m_painter = std::move(painter); }
    void RegisterCallback(int number, LinkCallback callback) { m_callbacks[number] = std::move(callback); }

    // Starts scrolling after the initial delay (also done when the control is shown).
    void StartScrolling();
    // One scroll step, as the timer does it.
    void OnTimer();
    // The index of the link under the window point; -1 for none.
    int HitTestLink(const QPoint& point) const;

    int GetScrollOffset() const { return m_offset; }
    void SetScrollOffset(int offset) { m_offset = offset; update(); }
    int GetContentHeight() const { return m_layout.contentHeight; }
    const SCreditsLayout& GetLayout() const { return m_layout; }
    const QImage& GetNormalImage() const { return m_normal; }
    const QImage& GetHoverImage() const { return m_hover; }
    int GetHoveredLink() const { return m_hovered; }
    bool IsDragging() const { return m_dragging; }
    const QTimer& ScrollTimer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Layout();
    void UpdateHover(const QPoint& point);
    void Follow(const std::string& target);
    bool Scrolls() const { return m_layout.contentHeight > height(); }
    // The window rectangle where the link is shown now.
    QRect ScreenRect(const QRect& content) const;

    std::unique_ptr<ITextMeasurer> m_measurer;
    CreditsImageLoader m_loadImage;
    QString m_content;
    bool m_dragAllowed = true;
    int m_offset = 0;
    int m_initialDelay = 400;
    int m_scrollInterval = 40;
    QColor m_backgroundColor;
    BackgroundPainter m_painter;
    std::map<int, LinkCallback> m_callbacks;
    SCreditsLayout m_layout;
    QImage m_normal;
    QImage m_hover;
    int m_hovered = -1;
    bool m_dragging = false;
    int m_dragAnchor = 0;
    QTimer m_timer;
};
