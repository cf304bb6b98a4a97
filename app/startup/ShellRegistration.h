// The program's file types for one user, written by "-RegServer" and removed by "-Unregister":
// the desktop entry $XDG_DATA_HOME/applications/quilvant.desktop (Exec= the program's absolute
// path), the shared-mime-info file mime/packages/quilvant.xml (the project, lens and
// image-information files) and the icon icons/hicolor/32x32/apps/quilvant.png; the mime database
// of the folder is brought up to date when update-mime-database is there. The package installs
// the same types for every user (app/zeb3/desktop).
#pragma once

#include "engine/foundation/Error.h"

#include <filesystem>
#include <string>

inline constexpr int32_t kMessageShellFileFailed = 10989; // "%1" the file, "%2" the reason

// The desktop entry for the program; empty for a path that its Exec= line cannot hold safely
// (quotes, '\', '$', '`', '%' or a line break).
std::string MakeDesktopEntryText(const std::filesystem::path& program);
std::string MakeMimeTypesText();

// False with a message in the report.
bool WriteShellTypeFiles(const std::filesystem::path& program, Vantor::CError& report);
// Missing files are no failure.
bool RemoveShellTypeFiles(Vantor::CError& report);
