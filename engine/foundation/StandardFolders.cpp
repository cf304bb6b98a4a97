/*
 * Builds folder paths by joining a base and the given parts with slashes. The local data folder
 * has its base ensured on disk first; the other two are plain text work.
 */
#include "engine/foundation/StandardFolders.h"

#include "platform/xdg/XdgFolders.h"

namespace Vantor {

namespace {

std::string WithSeparator(std::string folder)
{
    // The empty test must come first, since back() on an empty string is undefined.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string GetLocalAppDataFolder(std::string_view first, std::string_view second)
{
    const std::filesystem::path base = Platform::XdgDataHome();
    Platform::EnsurePrivateFolder(base);
    std::string folder = WithSeparator(base.string());
    // Only the base was ensured above; the folders appended here are not created.
    folder.append(first).append("/");
    if (!second.empty()) folder.append(second).append("/");
    return folder;
}

std::string GetCommonAppDataFolder(std::string_view first, std::string_view second)
{
    std::string folder = "/usr/share/";
    folder.append(first).append("/").append(second).append("/");
    return folder;
}

std::string GetProgramFilesFolder(std::string_view first, std::string_view second, std::string_view third)
{
    std::string folder = "/opt";
    folder.append("/").append(first).append("/").append(second).append("/").append(third);
    return folder;
}

} // namespace Vantor
