// Per-user base folders (XDG base directories) and the program's own folders under them.
// Every folder the program writes to can be redirected by an environment variable, so tests and
// portable set-ups never touch the real home:
//   QUILVANT_CONFIG_HOME   user configuration   (default $XDG_CONFIG_HOME/Kelvane/Quilvant)
//   QUILVANT_CACHE_HOME    scratch and caches   (default $XDG_CACHE_HOME/Quilvant)
//   QUILVANT_DATA_HOME     user data, bug reports (default $XDG_DATA_HOME/Quilvant)
#pragma once

#include <filesystem>

namespace Platform {

std::filesystem::path XdgConfigHome(); // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path XdgCacheHome();  // $XDG_CACHE_HOME or ~/.cache
std::filesystem::path XdgDataHome();   // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path HomeFolder();    // $HOME, else the password database entry

std::filesystem::path UserConfigFolder();
std::filesystem::path UserCacheFolder();
std::filesystem::path UserDataFolder();

// Creates the folder (and its parents) with mode 0700 where it is made; true when it exists after.
bool EnsurePrivateFolder(const std::filesystem::path& folder);
// Whether the folder is one only this user may change: a folder (links followed) owned by the
// effective user that neither its group nor others may write.
bool IsOwnPrivateFolder(const std::filesystem::path& folder);

} // namespace Platform
