#include "app/services/OptOutMessageBox.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Configuration.h"

bool IsOptedOut(const char* name, bool defaultOptedOut)
{
    return Vantor::GetConfiguration().ReadInt(Vantor::kConfigCurrentUser, kOptOutSection, name, defaultOptedOut ? 1 : 0) != 0;
}

int OptOutMessageBox(int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name, bool defaultOptedOut,
                     QWidget* parent, EOptOutKind kind)
{
    if (IsOptedOut(name, defaultOptedOut)) return kOptOutSwitchedOff;

    CDlgOptOutMessage dialog(LoadResourceString(textId), LoadResourceString(captionId), okCaptionId, parent);
    const int result = GetUserInterface().ExecDialog(dialog) == QDialog::Accepted ? kOptOutOk : kOptOutCancel;
    if ((result == kOptOutOk || kind == EOptOutKind::Notice) && dialog.IsStopChecked())
        Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, kOptOutSection, name, 1);
    return result;
}
