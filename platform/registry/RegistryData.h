// The content of one settings scope: keys by path ("A\B\C", '\' separated) holding typed values
// (32-bit integer, string, binary), and its text form.
//
// Key paths and value names compare case-insensitively (ASCII) and keep the spelling they were
// created with. Making a key makes its parents; a key is deleted only when it has no sub-keys.
// Values keep their bytes exactly: a string value holds its terminating NUL when it was written
// with one. Not thread-safe: a value type read from and written to the store file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The numbers are those of the registry's value types.
enum class ERegistryType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct SRegistryValue {
    ERegistryType type = ERegistryType::Binary;
    std::vector<uint8_t> data;
};

class CRegistryData {
public:
    // Drops empty components: "\A\\B\" becomes "A\B"; "" is the scope's root key.
    static std::string NormalizeKeyPath(std::string_view path);

    // The root key always exists.
    bool KeyExists(std::string_view path) const;
    bool HasSubKeys(std::string_view path) const;
    void CreateKey(std::string_view path);
    // False when the key is missing, is the root or still has sub-keys.
    bool DeleteKey(std::string_view path);

    // Null when the key or the value is missing. Valid until the data changes.
    const SRegistryValue* FindValue(std::string_view key, std::string_view name) const;
    // Creates the key (and its parents) when missing.
    void SetValue(std::string_view key, std::string_view name, SRegistryValue value);
    bool DeleteValue(std::string_view key, std::string_view name);

    // The text form: "[key path]" lines, each followed by its "\"name\"=type:data" lines.
    std::string Serialize() const;
    // Replaces the content; false (and the content unchanged) when the text is malformed.
    bool Parse(std::string_view text);

private:
    struct SNamedValue {
        std::string name;
        SRegistryValue value;
    };
    struct SKey {
        std::string path;
        std::map<std::string, SNamedValue> values; // by folded name
    };

    const SKey* Find(std::string_view path) const;

    SKey m_rootValues;                  // values of the root key itself
    std::map<std::string, SKey> m_keys; // by folded path
};

} // namespace Platform
