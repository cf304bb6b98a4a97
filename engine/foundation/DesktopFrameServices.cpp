#include "engine/foundation/DesktopFrameServices.h"

namespace Vantor {

namespace {

std::atomic<bool> g_mainWindow{false};
std::atomic<bool> g_quitting{false};
std::atomic<bool> g_couldUseGUI{false};

} // namespace

std::atomic<TileSaveNotificationFunction> TileSaveNotification{nullptr};

void NotifyTileSaved()
{
    if (TileSaveNotificationFunction f = TileSaveNotification.load()) f();
}

void EndQuitForTests() { g_quitting.store(false); }

bool MustQuit() { return g_quitting.load() || !g_mainWindow.load(); }

void SetMainWindowExists(bool exists) { g_mainWindow.store(exists); }

void BeginQuit() { g_quitting.store(true); }

bool CouldUseGUI() { return g_couldUseGUI.load(); }

void SetProcessCouldUseGUI(bool couldUseGUI) { g_couldUseGUI.store(couldUseGUI); }

} // namespace Vantor
