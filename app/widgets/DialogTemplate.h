// What the dialog templates share: a template's texts by item (the language resource string
// 100000 + template x 100 + item) and the OK/Cancel row whose buttons carry the ids 1 and 2.
#pragma once

#include <QDialogButtonBox>
#include <QString>

class QDialog;

// Empty when the string is missing.
QString DialogText(int templateId, int item);

// An OK/Cancel button box owned by the dialog: OK (id 1) accepts it, Cancel (id 2) rejects it.
// The caller places it.
QDialogButtonBox* CreateOkCancelButtons(QDialog* dialog);
