// CUpDownCtrl: a pair of arrow buttons beside a line edit (its buddy) that step the integer the
// edit shows within a range. The position before a step is the edit's leading integer, clamped to
// the range; a step rule may change the requested step (+1 up, -1 down) before it is applied; the
// new position is written into the edit as a decimal integer. With a step handler instead, a step
// only goes to the handler (which keeps its own value and writes the edit): no buddy, no range.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

class CUpDownCtrl : public QWidget {
public:
    // (position before the step, requested step) -> the step to apply.
    using StepRule = std::function<int(int position, int step)>;
    using StepHandler = std::function<void(int step)>;

    explicit CUpDownCtrl(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy) { m_buddy = buddy; }
    void SetRange(int lower, int upper);
    void SetStepRule(StepRule rule) { m_rule = std::move(rule); }
    void SetStepHandler(StepHandler handler) { m_handler = std::move(handler); }
    // One step up (+1) or down (-1), as a click on an arrow.
    void Step(int step);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

private:
    QPointer<QLineEdit> m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
    StepRule m_rule;
    StepHandler m_handler;
};
