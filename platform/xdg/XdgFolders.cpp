#include "platform/xdg/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Platform {

namespace fs = std::filesystem;

namespace {

// An environment variable that holds an absolute path, else empty.
fs::path AbsoluteFromEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    fs::path p(v);
    return p.is_absolute() ? p : fs::path();
}

fs::path BaseOr(const char* xdgVar, const char* homeRelative)
{
    fs::path p = AbsoluteFromEnv(xdgVar);
    return p.empty() ? HomeFolder() / homeRelative : p;
}

} // namespace

fs::path HomeFolder()
{
    fs::path home = AbsoluteFromEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

fs::path XdgConfigHome() { return BaseOr("XDG_CONFIG_HOME", ".config"); }
fs::path XdgCacheHome() { return BaseOr("XDG_CACHE_HOME", ".cache"); }
fs::path XdgDataHome() { return BaseOr("XDG_DATA_HOME", ".local/share"); }

fs::path UserConfigFolder()
{
    fs::path p = AbsoluteFromEnv("QUILVANT_CONFIG_HOME");
    return p.empty() ? XdgConfigHome() / "Kelvane" / "Quilvant" : p;
}

fs::path UserCacheFolder()
{
    fs::path p = AbsoluteFromEnv("QUILVANT_CACHE_HOME");
    return p.empty() ? XdgCacheHome() / "Quilvant" : p;
}

fs::path UserDataFolder()
{
    fs::path p = AbsoluteFromEnv("QUILVANT_DATA_HOME");
    return p.empty() ? XdgDataHome() / "Quilvant" : p;
}

bool IsOwnPrivateFolder(const fs::path& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool EnsurePrivateFolder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    if (folder.has_parent_path() && folder.parent_path() != folder) EnsurePrivateFolder(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    return fs::is_directory(folder, ec);
}

} // namespace Platform
