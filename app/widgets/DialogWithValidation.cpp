/*
 * Lets a dialog be accepted only when its registered controls pass.
 */
#include "app/widgets/DialogWithValidation.h"

CDialogWithValidation::CDialogWithValidation(QWidget* parent) : QDialog(parent), CDlgValidation(this) {}

void CDialogWithValidation::accept()
{
    if (ValidateAll()) QDialog::accept();
}
