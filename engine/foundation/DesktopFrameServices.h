// What the engine relies on from the desktop frame, in its least form:
//   - the application profile: integers kept below the user's settings scope at
//     kApplicationProfileKey + section (IConfiguration::ReadInt and WriteInt);
//   - TileSaveNotification: a function the main frame sets; the tile saving thread calls it after
//     each save task (it must return at once: the frame posts itself a message);
//   - MustQuit: true once the program began to quit, and while there is no main window;
//   - CouldUseGUI: whether the program may show message boxes and dialogs (the application object
//     sets it from its type).
// All of it may be used from any thread.
#pragma once

#include <atomic>

namespace Vantor {

inline constexpr char kApplicationProfileKey[] = "Software\\Kelvane\\Quilvant 3 Trial\\";

using TileSaveNotificationFunction = void (*)();
// Null by default.
extern std::atomic<TileSaveNotificationFunction> TileSaveNotification;
// Calls the notification when one is set.
void NotifyTileSaved();

// Tests only: the quitting flag is otherwise never cleared.
void EndQuitForTests();

bool MustQuit();
// The desktop frame reports its main window's existence and the start of quitting.
void SetMainWindowExists(bool exists);
void BeginQuit();

// False until set; the application object is its one writer (CApplication::SetApplicationType).
bool CouldUseGUI();
void SetProcessCouldUseGUI(bool couldUseGUI);

} // namespace Vantor
