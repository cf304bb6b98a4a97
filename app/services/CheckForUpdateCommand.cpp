/*
 * Decides between two message boxes from the result of an update check, with the check and the
 * opener passed in as callables so that the overload without parameters only has to supply the
 * real ones.
 */
#include "app/services/CheckForUpdateCommand.h"

#include "app/services/SoftwareUpdate.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/OpenDocument.h"
#include "platform/http/HttpsClient.h"

void RunCheckForUpdateCommand(const UpdateCheck& check, const AddressOpener& open)
{
    std::string uri;
    // uri is tested only after check has returned true; an address that is not https ends in the
    // same box as no update.
    if (!check(uri) || !Platform::IsHttpsAddress(uri)) {
        MessageBoxById(kMessageNoUpdate, 0, EBoxIcon::Information);
        return;
    }
    SMessageBox box;
    box.text = QString::fromStdString(Vantor::CMessageText(kMessageUpdateAvailable, uri).c_str());
    box.icon = EBoxIcon::Information;
    box.buttons = EBoxButtons::YesNo;
    box.ownedByMainWindow = true;
    if (GetUserInterface().MessageBox(box) == kAnswerYes) open(uri);
}

void RunCheckForUpdateCommand()
{
    RunCheckForUpdateCommand(CheckForSoftwareUpdate, [](const std::string& address) { return Vantor::OpenDocument(address); });
}
