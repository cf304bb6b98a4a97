// Folders that belong to this user alone (mode 0700) and the files made in them. Results are 0 or
// an errno. No symbolic link is ever followed: a folder is opened with O_NOFOLLOW and checked on
// the open descriptor, and files are made and removed relative to that descriptor.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

// Makes the folder (its parent must exist) with mode 0700, or checks the one that is there:
// a folder of this user gets mode 0700; a file or symbolic link of this user in its place is
// removed and the folder made; anything of another user is refused (EPERM).
int MakePrivateFolder(const std::filesystem::path& folder);

// Opens a folder for making files in it: refused (EPERM) unless it is a real folder (not a link)
// of this user that no one else may enter. fd receives the open folder.
int OpenPrivateFolder(const std::filesystem::path& folder, int& fd);

// A new file in the open folder that has no name (O_TMPFILE): it goes when its last descriptor is
// closed, also when the process ends abruptly. Where the file system cannot make such files, a
// named file is made as by CreateUniqueFile with the prefix and removed at once. Mode 0600.
int CreateAnonymousFile(int folderFd, std::string_view prefix, int& fd);

// A new, empty file named prefix + six random letters or digits, made exclusively (like mkstemp)
// in the open folder with mode 0600. name receives its name (without folder). The prefix must not
// hold '/'.
int CreateUniqueFile(int folderFd, std::string_view prefix, std::string& name, int& fd);

// Removes the named entry of the open folder when it is a regular file of this user; links,
// folders and files of other users are left alone (EPERM).
int RemoveOwnedFile(int folderFd, const std::string& name);

// True when this user may make entries in the folder.
bool IsWritableFolder(const std::filesystem::path& folder);

} // namespace Platform
