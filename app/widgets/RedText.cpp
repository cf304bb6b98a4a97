/*
 * Paints chosen palette roles of a control red and takes the red away again, with the palette
 * itself as the only record of the state.
 */
#include "app/widgets/RedText.h"

#include <QWidget>

namespace {

const QColor kRed(255, 0, 0);

} // namespace

void ShowRedText(QWidget* control, bool red, std::initializer_list<QPalette::ColorRole> roles)
{
    // The size check has to precede *roles.begin(), which an empty list does not allow.
    if (!control || roles.size() == 0 || ShowsRedText(control, *roles.begin()) == red) return;
    if (red) {
        QPalette palette = control->palette();
        for (QPalette::ColorRole role : roles) palette.setColor(role, kRed);
        control->setPalette(palette);
    } else {
        control->setPalette(QPalette()); // inherits its parent's again
    }
}

bool ShowsRedText(const QWidget* control, QPalette::ColorRole role)
{
    // A zero resolve mask means the control set no colour itself, so red inherited from a parent
    // does not count.
    return control && control->palette().resolveMask() != 0 && control->palette().color(role) == kRed;
}
