// The automation service's activation file: $XDG_DATA_HOME/dbus-1/services/Quilvant.Application.service
// (XDG_DATA_HOME unset or relative: ~/.local/share), so that the session bus starts the program
// with "-Embedding" on the first call to the service. Exec= holds the program's absolute path,
// quoted, so that no character of the path changes the command.
#pragma once

#include "engine/foundation/Error.h"

#include <filesystem>
#include <string>

inline constexpr int32_t kMessageServiceFileFailed = 10797; // "%1" the file, "%2" the reason

std::filesystem::path GetAutomationServiceFile();
// The file's text for the program; empty for a path that no Exec= line can hold (a line break).
std::string MakeAutomationServiceText(const std::filesystem::path& program);
// False with a message in the report.
bool WriteAutomationServiceFile(const std::filesystem::path& program, Vantor::CError& report);
// A missing file is no failure.
bool RemoveAutomationServiceFile(Vantor::CError& report);
