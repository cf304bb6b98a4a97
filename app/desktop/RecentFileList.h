// CRecentFileList: the most recently opened or saved files, newest first, at most four, kept in
// the current user's configuration ("Recent File List", "File1" to "File4"). Paths are compared
// as they stand.
#pragma once

#include <string>
#include <vector>

inline constexpr char kRecentFileSection[] = "Recent File List";

class CRecentFileList {
public:
    explicit CRecentFileList(size_t size = 4) : m_size(size) {}

    void Load();
    void Save() const;
    // The file becomes the newest (and is stored at once).
    void Add(const std::string& path);
    void Remove(size_t index);
    const std::vector<std::string>& GetFiles() const { return m_files; }

private:
    size_t m_size;
    std::vector<std::string> m_files;
};
