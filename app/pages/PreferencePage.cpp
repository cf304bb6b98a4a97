#include "app/pages/PreferencePage.h"

#include <QPalette>

namespace {

const QColor kRed(255, 0, 0);

} // namespace

void SetRedText(QWidget* control, bool red)
{
    if (!control || HasRedText(control) == red) return;
    if (red) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, kRed);
        palette.setColor(QPalette::Text, kRed);
        control->setPalette(palette);
    } else {
        control->setPalette(QPalette()); // the page's colours again
    }
}

bool HasRedText(const QWidget* control)
{
    return control && control->palette().resolveMask() != 0 && control->palette().color(QPalette::WindowText) == kRed;
}
