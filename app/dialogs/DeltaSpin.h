// CDeltaSpin: a pair of arrow buttons beside an edit that keeps no position of its own: each
// arrow only reports a step to its handler, as a delta counted the way the platform's up-down
// controls count it (the up arrow -1, the down arrow +1). The handler changes the value it keeps
// and writes it into the edit itself, so nothing here rounds or clamps.
#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

class CDeltaSpin : public QWidget {
public:
    using DeltaHandler = std::function<void(int delta)>;

    explicit CDeltaSpin(QWidget* parent = nullptr);

    void SetDeltaHandler(DeltaHandler handler) { m_handler = std::move(handler); }
    // What a click on an arrow does: the handler hears the delta.
    void Notify(int delta);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

private:
    QToolButton* m_up;
    QToolButton* m_down;
    DeltaHandler m_handler;
};
