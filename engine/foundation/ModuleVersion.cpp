/*
 * Fills a version block from one of two sources and unpacks it on request. Load picks the source
 * by what the path turns out to be, hands the version text to SetVersion, and sets the signature
 * and the loaded flag as its last steps. After a failed Load the flag stays false, so
 * GetStringValue answers empty text, though the module file name may already be set.
 */
#include "engine/foundation/ModuleVersion.h"

#include "engine/foundation/files/PathName.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#ifndef QUILVANT_VERSION
#define QUILVANT_VERSION "0.0.0"
#endif
#ifndef QUILVANT_INTERNAL_NAME
#define QUILVANT_INTERNAL_NAME "zeb3"
#endif

namespace Vantor {

namespace fs = std::filesystem;

// Each part must fit 16 bits because two share one word: "3.1.4" gives MS 0x00030001 and LS
// 0x00040000, the fourth part staying 0. A failed parse returns before a field is written.
bool CModuleVersion::SetVersion(std::string_view text)
{
    uint32_t parts[4] = {};
    size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && count < 4) {
        uint32_t value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || value > 0xFFFF) return false;
        parts[count++] = value;
        p = next;
        if (p < end && *p == '.') ++p;
        else break;
    }
    // A lone number fails, and so does leftover text: "1.2x" stops at the 'x', "1.2.3.4.5" at the
    // '5'.
    if (count < 2 || p != end) return false;
    fileVersionMS = productVersionMS = parts[0] << 16 | parts[1];
    fileVersionLS = productVersionLS = parts[2] << 16 | parts[3];
    return true;
}

bool CModuleVersion::Load(const fs::path& module)
{
    *this = CModuleVersion();
    if (module.empty()) return false;
    m_moduleFileName = module.string();
    std::error_code ec;
    // Compares file identity, so a link to the running program matches too. With the error code, a
    // missing path falls through instead of throwing.
    if (fs::equivalent(module, fs::path(GetExecutablePath()), ec)) {
        if (!SetVersion(QUILVANT_VERSION)) return false;
        const std::string version = GetVersionText(true, '.');
        m_strings = {{"CompanyName", "Kelvane"},          {"ProductName", "Quilvant"},
                     {"FileDescription", "Quilvant"},     {"InternalName", QUILVANT_INTERNAL_NAME},
                     {"OriginalFilename", QUILVANT_INTERNAL_NAME}, {"FileVersion", version},
                     {"ProductVersion", version},         {"BuildNumber", std::to_string(GetVersionPart(3))}};
    } else if (fs::is_directory(module, ec)) {
        std::ifstream in(module / "version.txt");
        std::string line;
        if (!std::getline(in, line)) return false;
        // getline keeps the '\r' of a CR LF line, which SetVersion would refuse as leftover text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!SetVersion(line)) return false;
    } else {
        return false;
    }
    signature = kSignature;
    structVersion = 0x00010000;
    m_loaded = true;
    return true;
}

int CModuleVersion::GetVersionPart(int index) const
{
    switch (index) {
    case 0: return static_cast<int>(fileVersionMS >> 16);
    case 1: return static_cast<int>(fileVersionMS & 0xFFFF);
    case 2: return static_cast<int>(fileVersionLS >> 16);
    case 3: return static_cast<int>(fileVersionLS & 0xFFFF);
    default: return 0;
    }
}

std::string CModuleVersion::GetVersionText(bool allParts, char separator) const
{
    // The longest text is four 5-digit parts and three separators, 23 characters and the NUL.
    char text[64];
    if (allParts)
        std::snprintf(text, sizeof text, "%d%c%d%c%d%c%d", GetVersionPart(0), separator, GetVersionPart(1), separator,
                      GetVersionPart(2), separator, GetVersionPart(3));
    else
        std::snprintf(text, sizeof text, "%d%c%d", GetVersionPart(0), separator, GetVersionPart(1));
    return text;
}

std::string CModuleVersion::GetStringValue(std::string_view name) const
{
    if (!m_loaded) return {};
    const auto it = m_strings.find(name);
    return it == m_strings.end() ? std::string() : it->second;
}

} // namespace Vantor
