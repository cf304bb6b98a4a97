/*
 * Derives the string numbers of dialog texts and builds the button row that dialogs share.
 */
#include "app/widgets/DialogTemplate.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/ControlId.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QString DialogText(int templateId, int item)
{
    // Each template owns a block of 100 numbers: template 130, item 2 reads string 113002. An item
    // of 100 would land in the next block.
    return LoadResourceString(100000 + templateId * 100 + item);
}

QDialogButtonBox* CreateOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
