/*
 * Stacks two arrow buttons and turns their clicks into calls of a single handler, with Notify as
 * the common way there.
 */
#include "app/dialogs/DeltaSpin.h"

#include <QToolButton>
#include <QVBoxLayout>

CDeltaSpin::CDeltaSpin(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        // Clicking an arrow leaves the keyboard focus in the edit, and holding it down repeats the
        // click and so the step.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Notify(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Notify(+1); });
}

void CDeltaSpin::Notify(int delta)
{
    // Calling an empty std::function throws, so clicks before a handler is set do nothing.
    if (m_handler) m_handler(delta);
}
