#include "app/desktop/ProjectWindowKeys.h"

#include "app/desktop/FrameSeams.h"
#include "app/desktop/MainFrame.h"
#include "app/startup/TypedCode.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWindow>

#include <vector>

namespace {

// The control's "&" letter as a key (Qt::Key_A..), 0 when it has none.
int MnemonicKey(const QString& text)
{
    const QKeySequence sequence = QKeySequence::mnemonic(text);
    return sequence.isEmpty() ? 0 : sequence[0].key();
}

int LetterOf(const QWidget& widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return MnemonicKey(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(&widget); label && label->buddy())
        return MnemonicKey(label->text());
    return 0;
}

bool TakesTypedLetters(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget);
}

void Activate(QWidget& control)
{
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    auto* button = static_cast<QAbstractButton*>(&control);
    if (button->isCheckable()) button->setFocus(Qt::ShortcutFocusReason);
    // An option that is on stays on, as a click on it would leave it.
    if (!(qobject_cast<QRadioButton*>(button) && button->isChecked())) button->click();
}

} // namespace

CProjectWindowKeys::CProjectWindowKeys(CMainFrame* frame) : QObject(frame), m_frame(frame)
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

CProjectWindowKeys::~CProjectWindowKeys()
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

QWidget* CProjectWindowKeys::ActiveProjectWindow() const
{
    if (!m_frame || m_frame->IsGone()) return nullptr;
    IProjectDocument* document = m_frame->GetActiveProjectDocument();
    IProjectChildFrame* child = document ? document->GetChildFrame() : nullptr;
    QMdiSubWindow* window = child ? child->GetWindow() : nullptr;
    return window && window == m_frame->MdiArea()->activeSubWindow() ? window : nullptr;
}

bool CProjectWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the frame's top-level window once before any widget.
    if (event->type() != QEvent::KeyPress || !m_frame || watched != static_cast<QObject*>(m_frame->windowHandle())) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
    QWidget* window = ActiveProjectWindow();
    const int letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z ? 'A' + (key->key() - Qt::Key_A) : 0;
    if (!KeyGoesToProjectWindow(letter, window != nullptr)) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && window->isAncestorOf(focus) && TakesTypedLetters(focus)) return false;
    RunLetterCommand(*window, key->key());
    // The key goes on: the hidden commands' typed codes see every letter, and the focused control
    // (which takes no letters) ignores it.
    return false;
}

bool CProjectWindowKeys::RunLetterCommand(QWidget& window, int key)
{
    // The controls with the letter in the focus order, starting after the focused one.
    std::vector<QWidget*> matches;
    QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus && window.isAncestorOf(focus);
    size_t next = 0;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window; widget = widget->nextInFocusChain()) {
        if (focusInside && widget == focus) next = matches.size();
        if (!window.isAncestorOf(widget) || !widget->isVisibleTo(&window) || !widget->isEnabled()) continue;
        if (LetterOf(*widget) == key) matches.push_back(widget);
    }
    if (matches.empty()) return false;
    if (matches.size() == 1) {
        Activate(*matches.front());
        return true;
    }
    QWidget* target = matches[next < matches.size() ? next : 0];
    if (target == focus) target = matches[(next + 1) % matches.size()];
    target->setFocus(Qt::ShortcutFocusReason);
    return true;
}
