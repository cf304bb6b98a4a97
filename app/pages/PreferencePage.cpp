/*
 * Sets two palette roles, since labels draw with WindowText and edits with Text.
 */
#include "app/pages/PreferencePage.h"

#include "app/widgets/RedText.h"

void SetRedText(QWidget* control, bool red)
{
    ShowRedText(control, red, {QPalette::WindowText, QPalette::Text});
}

bool HasRedText(const QWidget* control)
{
    return ShowsRedText(control, QPalette::WindowText);
}
