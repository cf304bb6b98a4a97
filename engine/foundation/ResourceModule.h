// Language resources: a data bundle folder "zeb3_<code>/" holding version.txt, strings.txt
// ("NUMBER<TAB>text" lines with \n \r \t \\ escapes) and the other resources as files
// resources/<type>/<name> (ResourceId.h). The current module is searched first for a message text
// or a resource, then the program's built-in tables. Lookups may come from any thread.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/ResourceId.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vantor {

// The bytes of one resource; they stay valid as long as this object (or a copy) lives, also when
// another module becomes current meanwhile. Empty when the resource is missing.
class CResourceData {
public:
    CResourceData() = default;
    // A found resource (possibly of no bytes); the owner keeps the bytes alive, null for static data.
    CResourceData(std::shared_ptr<const void> owner, std::string_view bytes)
        : m_owner(std::move(owner)), m_bytes(bytes), m_found(true)
    {
    }

    explicit operator bool() const { return m_found; }
    std::string_view Text() const { return m_bytes; }
    std::span<const uint8_t> Bytes() const
    {
        return {reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size()};
    }

private:
    std::shared_ptr<const void> m_owner;
    std::string_view m_bytes;
    bool m_found = false;
};

class CResourceModule {
public:
    // Reads a bundle folder; nullptr (and a reason in error) when it is missing or malformed.
    static std::shared_ptr<const CResourceModule> Load(const std::filesystem::path& folder, std::string* error = nullptr);

    const std::string& Code() const { return m_code; }
    const std::string& Version() const { return m_version; }
    const std::filesystem::path& Folder() const { return m_folder; }
    const std::string* FindString(int32_t id) const;
    // Reads resources/<type>/<name> of the bundle; empty when it is missing, not a plain file or
    // larger than 64 MiB.
    CResourceData FindResource(const CResourceId& name, const CResourceId& type) const;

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

// A resource: the current module first, then the built-in table.
CResourceData FindResourceData(const CResourceId& name, const CResourceId& type);

} // namespace Vantor
