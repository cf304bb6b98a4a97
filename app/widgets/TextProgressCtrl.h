// CTextProgressCtrl: a progress bar that paints itself, a filled part and an empty part with a
// text centred over both; the text is drawn in the inverted bar colour over the filled part and in
// the bar colour over the empty part, so it stays readable wherever the bar ends. The colours start
// as the palette's button text (bar) and button (background) colours.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class CTextProgressCtrl : public QWidget {
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // Stores the fraction (0 to 1); repaints at once only when the filled width in pixels changes.
    void SetPos(double fraction);
    double GetPos() const { return m_fraction; }
    // Stores the text and schedules a repaint.
    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }

    void SetBarColor(const QColor& color) { m_barColor = color; update(); }
    void SetBackgroundColor(const QColor& color) { m_backgroundColor = color; update(); }
    QColor GetBarColor() const { return m_barColor; }
    QColor GetBackgroundColor() const { return m_backgroundColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction = 0;
    QString m_text;
    int m_filledWidth = -1; // last painted; -1 when unknown
    QColor m_barColor;
    QColor m_backgroundColor;
};
