// What a template run may ask of the user interface: the message box of the "dialog" directive.
// The desktop installs its implementation; without one (batch run, automation, tests) the
// directive does nothing. The run calls it on the thread that saves, and waits until it returns.
#pragma once

#include <string>

namespace Vantor {

class ITemplateUserInterface {
public:
    // Shows a modal message box with the text and the caption and returns when it is closed.
    virtual void ShowTemplateDialogMessage(const std::string& text, const std::string& caption) = 0;

protected:
    ~ITemplateUserInterface() = default;
};

// Null uninstalls. The object must live until it is uninstalled or the program ends.
void SetTemplateUserInterface(ITemplateUserInterface* userInterface);
ITemplateUserInterface* GetTemplateUserInterface();

} // namespace Vantor
