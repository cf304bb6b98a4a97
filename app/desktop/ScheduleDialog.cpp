/*
 * Copies the caller's fields into a CMinute dialog and writes them back only when it is accepted,
 * so cancelling leaves them unchanged.
 */
#include "app/desktop/ScheduleDialog.h"

#include "app/dialogs/DlgMinute.h"
#include "app/services/UserInterface.h"

bool CScheduleDialog::Ask(SScheduleFields& fields)
{
    CMinute dialog(m_parent);
    dialog.SetValues(fields.month, fields.day, fields.hour, fields.minute);
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    fields = {dialog.GetMonth(), dialog.GetDay(), dialog.GetHour(), dialog.GetMinute()};
    return true;
}
