/*
 * Two stacked arrow buttons whose clicks all go through Step, which either calls the handler or
 * reads, steps and rewrites the buddy's text. The edit's text is the only store of the position,
 * so what the user types counts at the next step.
 */
#include "app/widgets/UpDownCtrl.h"

#include "app/widgets/FieldChecks.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CUpDownCtrl::CUpDownCtrl(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        // Clicking an arrow leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownCtrl::SetRange(int lower, int upper)
{
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
}

void CUpDownCtrl::Step(int step)
{
    if (m_handler) return m_handler(step);
    // The QPointer turns null when the edit is destroyed, and a step then does nothing.
    if (!m_buddy) return;
    const int position = std::clamp(LeadingInt(m_buddy->text()), m_lower, m_upper);
    const int applied = m_rule ? m_rule(position, step) : step;
    // Clamped again after the step: with the range 0 to 100, a text of 250 counts as 100, and one
    // step up stays at 100.
    m_buddy->setText(QString::number(std::clamp(position + applied, m_lower, m_upper)));
}
