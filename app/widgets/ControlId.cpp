/*
 * Stores a number on widgets as a dynamic property and searches the widget tree for it, downwards
 * from a parent or upwards from a widget. The number 0 stands for "no id" throughout, because a
 * widget without the property reads as 0. The text functions try the known widget classes one
 * after another and do nothing, or return an empty string, when none fits; a null control counts
 * as such a case.
 */
#include "app/widgets/ControlId.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

void SetControlId(QWidget* control, int id)
{
    if (control) control->setProperty(kControlIdProperty, id);
}

int GetControlId(const QWidget* control)
{
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id)
{
    // Id 0 must be refused, or the first widget without a number would match.
    if (!parent || id == 0) return nullptr;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Layouts and other objects that are not widgets are among the children too.
        if (!widget) continue;
        // A child is tested before its own descendants, and these before its next sibling; with
        // duplicate ids the first one met wins.
        if (GetControlId(widget) == id) return widget;
        if (QWidget* found = FindControl(widget, id)) return found;
    }
    return nullptr;
}

QWidget* ControlContaining(const QWidget* root, QWidget* widget)
{
    // A widget is not its own ancestor, so asking for root itself gives null.
    if (!root || !widget || !root->isAncestorOf(widget)) return nullptr;
    for (QWidget* w = widget; w && w != root; w = w->parentWidget())
        if (GetControlId(w) != 0) return w;
    return nullptr;
}

QString GetControlText(const QWidget* control)
{
    // The cast of a null control fails at each step, so null falls through to the empty string.
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control)) return spin->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(control)) return text->toPlainText();
    if (const auto* text = qobject_cast<const QTextEdit*>(control)) return text->toPlainText();
    return {};
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setPlainText(text);
}

void ShowControlText(QWidget* control, const QString& text)
{
    // This also spares multi-line edits their undo history, which setPlainText clears.
    if (GetControlText(control) != text) SetControlText(control, text);
}

void SelectAllText(QWidget* control)
{
    // A combo box that is not editable has no line edit and falls through to nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) spin->selectAll();
}
