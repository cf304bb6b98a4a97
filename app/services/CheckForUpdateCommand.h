// The main frame's "Check for Update" command (32823): asks the update service; with no newer
// version, message 10576 (information); otherwise question 10578 naming the address (Yes, No), and
// on Yes the address goes to the desktop opener as one argument. Only https: addresses are
// offered. Boxes go through the user-interface service. Main thread only.
#pragma once

#include <functional>
#include <string>

inline constexpr int kCheckForUpdateCommand = 32823;

using UpdateCheck = std::function<bool(std::string& uri)>;
using AddressOpener = std::function<bool(const std::string& address)>;

void RunCheckForUpdateCommand(const UpdateCheck& check, const AddressOpener& open);
// With CheckForSoftwareUpdate and the desktop opener (Vantor::OpenDocument).
void RunCheckForUpdateCommand();
