// Language resources: a data bundle folder "zeb3_<code>/" holding version.txt and strings.txt
// ("NUMBER<TAB>text" lines with \n \r \t \\ escapes). The current module is searched first for a
// message text, then the program's built-in table.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace Vantor {

class CResourceModule {
public:
    // Reads a bundle folder; nullptr (and a reason in error) when it is missing or malformed.
    static std::shared_ptr<const CResourceModule> Load(const std::filesystem::path& folder, std::string* error = nullptr);

    const std::string& Code() const { return m_code; }
    const std::string& Version() const { return m_version; }
    const std::filesystem::path& Folder() const { return m_folder; }
    const std::string* FindString(int32_t id) const;

private:
    std::string m_code;
    std::string m_version;
    std::filesystem::path m_folder;
    std::unordered_map<int32_t, std::string> m_strings;
};

// The module that message lookups search first; null means the built-in table alone.
std::shared_ptr<const CResourceModule> GetCurrentResourceModule();
// Makes the module current and returns the previous one.
std::shared_ptr<const CResourceModule> SetCurrentResourceModule(std::shared_ptr<const CResourceModule> module);

// A message text: the current module first, then the built-in table; false and "" when neither
// has it.
bool FindMessageText(int32_t id, std::string& text);

} // namespace Vantor
