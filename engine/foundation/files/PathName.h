// A path and its parts: folder (with its last separator), file name, base name and extension
// (with its dot). Both '/' and '\' count as separators, so paths read from older files split too.
// Only the last dot of the file name counts; a dot in a folder name never does, and a file name
// that starts with its only dot has an empty base name.
#pragma once

#include <string>
#include <string_view>

namespace Vantor {

class CPathName {
public:
    CPathName() = default;
    explicit CPathName(const char* path) { Set(path); }
    explicit CPathName(std::string_view path) { Set(path); }

    void Set(const char* path) { Set(std::string_view(path ? path : "")); }
    void Set(std::string_view path);

    const std::string& GetFullPath() const { return m_fullPath; }
    // "" when the path has no separator.
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetBaseName() const { return m_baseName; }
    // Views into the full path: valid until the path is set again or the object goes.
    std::string_view GetFileName() const { return std::string_view(m_fullPath).substr(m_fileName); }
    std::string_view GetExtension() const { return std::string_view(m_fullPath).substr(m_extension); }

private:
    std::string m_fullPath;
    std::string m_folder;
    std::string m_baseName;
    size_t m_fileName = 0;
    size_t m_extension = 0; // the end of the path when there is no extension
};

// The full file name of the running program.
std::string GetExecutablePath();

} // namespace Vantor
