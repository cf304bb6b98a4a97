// A folder of one piece of work that belongs to this user alone: made with a fresh random name
// (mode 0700) inside a parent folder, and removed with everything in it when the work ends, on
// every path. Nothing inside is reached through a symbolic link: links found there are removed as
// links, never followed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

class CPrivateWorkFolder {
public:
    CPrivateWorkFolder() = default;
    // Removes the folder and its content.
    ~CPrivateWorkFolder();
    CPrivateWorkFolder(const CPrivateWorkFolder&) = delete;
    CPrivateWorkFolder& operator=(const CPrivateWorkFolder&) = delete;

    // Makes parent/prefix + six random letters or digits, exclusively, with mode 0700. 0 or an
    // errno (EINVAL for a prefix holding '/', EBUSY when this object holds a folder already).
    int Create(const std::filesystem::path& parent, std::string_view prefix);
    // Empty until Create succeeded and after Remove.
    const std::filesystem::path& GetPath() const { return m_path; }
    // Removes the content (files, links and folders, links not followed) and the folder; 0 or the
    // first errno met. The folder is forgotten either way.
    int Remove();

private:
    std::filesystem::path m_path;
};

// Removes the entries of the open folder (the descriptor stays open) without following links; 0 or
// the first errno.
int EmptyOpenFolder(int folderFd);
// Removes the folder's entries and the folder without following links; 0 or the first errno.
int RemoveFolderTree(const std::filesystem::path& folder);
// Removes the named entry of the open folder with everything in it when it is a folder of this
// user (links are not followed; anything else is left alone: EPERM); 0 or the first errno.
int RemoveOwnedFolderTree(int parentFd, const std::string& name);

} // namespace Platform
