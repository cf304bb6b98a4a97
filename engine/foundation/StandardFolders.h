// The product's standard folders, built from the system's base folders:
//   local application data   $XDG_DATA_HOME (made, mode 0700, when missing)
//   common application data  /usr/share (what the package installs for every user; read-only)
//   program files            /opt
// Folder results end with '/'.
#pragma once

#include <string>
#include <string_view>

namespace Vantor {

// <local>/first/ and, when second is not empty, second/ after it.
std::string GetLocalAppDataFolder(std::string_view first, std::string_view second);
// <common>/first/second/
std::string GetCommonAppDataFolder(std::string_view first, std::string_view second);
// <program files>/first/second/third, without a separator at the end.
std::string GetProgramFilesFolder(std::string_view first, std::string_view second, std::string_view third);

} // namespace Vantor
