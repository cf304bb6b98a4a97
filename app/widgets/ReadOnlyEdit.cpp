/*
 * Switches a line edit between writable and read-only and gives its Base brush the colour that
 * fits.
 */
#include "app/widgets/ReadOnlyEdit.h"

#include <QLineEdit>
#include <QPalette>

void SetReadOnlyEdit(QLineEdit* edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    QPalette palette = edit->palette();
    // A default-constructed QPalette holds the application's colours, which is where the usual
    // Base comes from.
    palette.setBrush(QPalette::Base, readOnly ? palette.brush(QPalette::Window) : QPalette().brush(QPalette::Base));
    edit->setPalette(palette);
}
