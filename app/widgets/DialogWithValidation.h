// CDialogWithValidation: a dialog whose OK first checks the registered controls (CDlgValidation)
// and closes only when they all pass; it carries the hint panel of CDlgValidation. A derived
// dialog builds its controls, registers its table and checked controls, then calls InitDialog.
#pragma once

#include "app/widgets/DlgValidation.h"

#include <QDialog>

class CDialogWithValidation : public QDialog, public CDlgValidation {
public:
    explicit CDialogWithValidation(QWidget* parent = nullptr);

    // OK: the checks, then the dialog ends accepted.
    void accept() override;
};
