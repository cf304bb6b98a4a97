#include "engine/documents/templates/TemplateUserInterface.h"

#include <atomic>

namespace Vantor {

namespace {

std::atomic<ITemplateUserInterface*> g_userInterface{nullptr};

} // namespace

void SetTemplateUserInterface(ITemplateUserInterface* userInterface)
{
    g_userInterface.store(userInterface);
}

ITemplateUserInterface* GetTemplateUserInterface()
{
    return g_userInterface.load();
}

} // namespace Vantor
