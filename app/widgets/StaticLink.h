// CStaticLink: a label that is a hyperlink: underlined, blue until it was opened and purple after,
// with the hand cursor. A left click follows the target (FollowLinkTarget: only web, mail and
// local page targets; anything else beeps and keeps the colour). Without a target the label's
// text is the target; an empty text does nothing.
// CSeparator: an etched line across the label (vertical when it is narrower than high), with the
// label's text, if any, drawn over the line on the window colour so that the line is interrupted:
// centred with two spaces each side, right-aligned with two before, else left with two after.
#pragma once

#include <QColor>
#include <QLabel>

#include <string>

class CStaticLink : public QLabel {
public:
    static const QColor kUnvisited; // RGB(0, 0, 255)
    static const QColor kVisited;   // RGB(128, 0, 128)

    explicit CStaticLink(const QString& text = {}, QWidget* parent = nullptr);

    void SetTarget(const std::string& target) { m_target = target; }
    const std::string& GetTarget() const { return m_target; }
    QColor GetLinkColor() const { return m_color; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ApplyColor();

    std::string m_target;
    QColor m_color = kUnvisited;
};

class CSeparator : public QLabel {
public:
    explicit CSeparator(const QString& text = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
