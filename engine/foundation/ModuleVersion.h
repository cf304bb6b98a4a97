// The version block of a module: four version parts and named strings ("InternalName", ...).
//
// Linux modules carry no version resource, so blocks come from two places:
//   - the running program: its own block, set by the build (version, internal name);
//   - a language data bundle folder: the "major.minor.third[.fourth]" line of its version.txt,
//     without strings.
// Any other module has no version block: Load answers false and every field stays empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Vantor {

// The fixed part of a version block.
struct SFixedFileInfo {
    static constexpr uint32_t kSignature = 0xFEEF04BD;

    uint32_t signature = 0;
    uint32_t structVersion = 0;
    uint32_t fileVersionMS = 0; // major << 16 | minor
    uint32_t fileVersionLS = 0; // third << 16 | fourth
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
    uint32_t fileFlagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    uint32_t fileDateMS = 0;
    uint32_t fileDateLS = 0;
};

class CModuleVersion : public SFixedFileInfo {
public:
    CModuleVersion() = default;
    virtual ~CModuleVersion() = default;

    // Reads the module's version block; true when one was found with a valid signature.
    bool Load(const std::filesystem::path& module);

    // 0 major, 1 minor, 2 third, 3 fourth part; 0 for any other index.
    int GetVersionPart(int index) const;
    // "a.b.c.d" with all parts, else "a.b"; the separator between them.
    std::string GetVersionText(bool allParts, char separator) const;
    // "" when nothing is loaded or the block has no such string.
    std::string GetStringValue(std::string_view name) const;

    const std::string& GetModuleFileName() const { return m_moduleFileName; }
    // Of the block's first translation; language 0 and code page 1252 when it has none.
    uint16_t GetLanguage() const { return m_language; }
    uint16_t GetCodePage() const { return m_codePage; }

private:
    bool SetVersion(std::string_view text);

    bool m_loaded = false;
    std::map<std::string, std::string, std::less<>> m_strings;
    std::string m_moduleFileName;
    uint16_t m_language = 0;
    uint16_t m_codePage = 1252;
};

} // namespace Vantor
