#include "app/services/CheckForUpdateCommand.h"

#include "app/services/SoftwareUpdate.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Messages.h"
#include "platform/http/HttpsClient.h"
#include "platform/xdg/DesktopOpener.h"

bool OpenAddressOnDesktop(const std::string& address)
{
    const std::filesystem::path opener = Platform::FindDesktopOpener();
    return !opener.empty() && Platform::LaunchDetached(opener, {address});
}

void RunCheckForUpdateCommand(const UpdateCheck& check, const AddressOpener& open)
{
    std::string uri;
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
    RunCheckForUpdateCommand(CheckForSoftwareUpdate, OpenAddressOnDesktop);
}
