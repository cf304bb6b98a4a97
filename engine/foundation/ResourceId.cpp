/*
 * Turns a number or a name into one canonical key, or leaves the key empty to mark the id invalid.
 */
#include "engine/foundation/ResourceId.h"

#include <charconv>

namespace Vantor {

CResourceId::CResourceId(int32_t number)
{
    if (number >= 0) m_key = std::to_string(number);
}

CResourceId::CResourceId(std::string_view name)
{
    if (!name.empty() && name[0] == '#') {
        int32_t number = 0;
        const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        // The number must fill the whole rest: "#0251" gives "251", while "#", "#25x" and "#-1"
        // stay invalid.
        if (ec == std::errc() && end == name.data() + name.size() && number >= 0) m_key = std::to_string(number);
        return;
    }
    if (name.empty() || name[0] == '.') return;
    std::string key;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        // The key is built apart, so a late bad character still leaves m_key empty.
        if (!plain) return;
        key += c;
    }
    m_key = std::move(key);
}

} // namespace Vantor
