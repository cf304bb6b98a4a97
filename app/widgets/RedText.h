// Red text in a control's own palette: the validation's invalid entries and the preferences'
// warnings. The caller names the colour roles painted red; the first of them tells whether the
// control shows red. Clearing gives the control its parent's colours again.
#pragma once

#include <QPalette>

#include <initializer_list>

class QWidget;

// Nothing for a null control or one already showing the wanted state.
void ShowRedText(QWidget* control, bool red, std::initializer_list<QPalette::ColorRole> roles);
// Whether the control's own palette paints the role red.
bool ShowsRedText(const QWidget* control, QPalette::ColorRole role);
