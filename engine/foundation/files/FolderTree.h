// Making, copying and deleting folder trees.
//
// DeleteFolderTree removes only what the program owns: the folder must be given by an absolute
// path, must not be "/", the home folder or one of its parents, and must lie (after resolving
// symbolic links in its parents) inside an owned folder: the user cache (scratch) and data folders
// and whatever was added with AddOwnedFolder. The folder itself must not be a symbolic link, and
// links inside it are removed, never followed. CopyFolderTree never follows a link that leads out
// of the source tree and never writes through a link in the target.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace Vantor {

// Creates the folder and every missing parent; the result is not reported.
void CreateFolderTree(std::string_view path);
// Removes an empty folder; the result is not reported.
void RemoveFolder(std::string_view path);

// Deletes the folder's content and then the folder (the path may end with a separator). False when
// the folder is refused (see above) or not everything could be deleted.
bool DeleteFolderTree(std::string_view folder);

// Copies the content of source into target recursively, at most 13 levels from depth 0; existing
// target files stay unchanged and files that cannot be copied are skipped. Only files and folders
// are copied (no devices, pipes or sockets). The first call passes depth 0.
void CopyFolderTree(std::string_view source, std::string_view target, int depth = 0);

// Folders inside which DeleteFolderTree may delete (a scratch disk's product folder, the data
// folder). "/", the home folder and its parents are never accepted as owned.
void AddOwnedFolder(const std::filesystem::path& folder);
std::vector<std::filesystem::path> GetOwnedFolders();

} // namespace Vantor
