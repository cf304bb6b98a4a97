// Controls by number: every control of a dialog or page carries its control id in the "controlId"
// property and is found again with FindControl. Hint tables, validation lists, enabling and
// showing by id, and tests address controls this way. Also the few text operations that treat
// the common control kinds alike (line edits, buttons, labels, combo boxes, spin boxes, group
// boxes), so callers need not switch on the widget class.
#pragma once

#include <QString>

class QWidget;

inline constexpr char kControlIdProperty[] = "controlId";

void SetControlId(QWidget* control, int id);
// The control, numbered: SetControlId inside an expression that builds it.
template <class T>
T* Numbered(T* control, int id)
{
    SetControlId(control, id);
    return control;
}
// 0 when the widget has none.
int GetControlId(const QWidget* control);
// The first descendant of parent (depth first, in child order) with that id; null for none, for
// id 0 and for a null parent.
QWidget* FindControl(const QWidget* parent, int id);
template <class T>
T* FindControlAs(const QWidget* parent, int id)
{
    return dynamic_cast<T*>(FindControl(parent, id));
}
// The widget itself or its nearest ancestor below root that has a control id; null when none (or
// when the widget is not inside root).
QWidget* ControlContaining(const QWidget* root, QWidget* widget);

// The text a control shows (a line edit's or editable combo box's text, a button's or label's
// caption, a group box's title, a spin box's text); empty for other widgets.
QString GetControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
// SetControlText only when the text differs, so an edit keeps its caret where the user types.
void ShowControlText(QWidget* control, const QString& text);
// Selects the whole text of an edit, editable combo box or spin box; nothing for other controls.
void SelectAllText(QWidget* control);
