/*
 * Keeps a settings tree as one flat, sorted map from lower-cased key path to key, and turns it
 * into line-based text and back. Lookups normalize and fold their path first, so the tree shape
 * exists just as path prefixes in the map. The root's values sit outside the map in their own
 * member, and methods that take a path treat an empty one as that root. Serialize escapes whatever
 * would break the line format, and Parse undoes it into a scratch object that replaces the content
 * on success.
 */
#include "platform/registry/RegistryData.h"

#include <cstdio>

namespace Platform {

namespace {

// Bytes of 0x80 and above pass through, so UTF-8 sequences stay intact, but "É" and "é" remain
// different names.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = Fold(c);
    return out;
}

const char kHex[] = "0123456789abcdef";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes below 0x20, DEL, '%' and the given delimiters become "%XX"; everything else (UTF-8
// included) stays as it is.
void AppendEscaped(std::string& out, std::string_view bytes, std::string_view delimiters)
{
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // The percent sign has to be escaped too, or a literal "%41" in a name would come back as
        // "A". Escaping control bytes keeps a line feed inside a value from ending its line: it is
        // written as "%0a".
        if (u < 0x20 || u == 0x7f || c == '%' || delimiters.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
}

// The reverse of AppendEscaped; false on a broken escape or a raw control byte.
bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7f) return false;
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0 because 2 <
        // 3, while "%4" has size 2 and fails.
        if (i + 2 >= text.size()) return false;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Empty text is valid and gives an empty vector, which is how an empty binary value survives. On
// failure the output may hold the bytes decoded so far.
bool ParseHex(std::string_view text, std::vector<uint8_t>& out)
{
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// One value line: "name"=type:data.
bool ParseValueLine(std::string_view line, std::string& name, SRegistryValue& value)
{
    if (line.size() < 2 || line.front() != '"') return false;
    // The next quote is certain to be the end of the name, because a quote within a name is
    // written as "%22".
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos || !Unescape(line.substr(1, close - 1), name)) return false;
    std::string_view rest = line.substr(close + 1);
    if (rest.empty() || rest.front() != '=') return false;
    rest.remove_prefix(1);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view type = rest.substr(0, colon), data = rest.substr(colon + 1);
    if (type == "dword") {
        std::vector<uint8_t> be;
        if (data.size() != 8 || !ParseHex(data, be)) return false;
        value.type = ERegistryType::Dword;
        // The text has the most significant digit pair first, but the value keeps its least
        // significant byte first: "0000002a" parses to 00 00 00 2a and is stored as 2a 00 00 00.
        value.data = {be[3], be[2], be[1], be[0]};
        return true;
    }
    if (type == "hex") {
        value.type = ERegistryType::Binary;
        return ParseHex(data, value.data);
    }
    if (type == "sz") {
        std::string text;
        // The size test comes first because a lone quote is both front and back, and size - 2
        // would then wrap around.
        if (data.size() < 2 || data.front() != '"' || data.back() != '"') return false;
        if (!Unescape(data.substr(1, data.size() - 2), text)) return false;
        value.type = ERegistryType::String;
        value.data.assign(text.begin(), text.end());
        return true;
    }
    return false;
}

} // namespace

std::string CRegistryData::NormalizeKeyPath(std::string_view path)
{
    std::string out;
    size_t start = 0;
    // With <= an empty path or a trailing separator gets one more pass, which finds an empty
    // component and adds nothing. The loop ends because start becomes size + 1 after the last
    // component.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += '\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// Gives null for the root as well, since no map entry has an empty path; callers handle the root
// before they come here.
const CRegistryData::SKey* CRegistryData::Find(std::string_view path) const
{
    const auto it = m_keys.find(Folded(NormalizeKeyPath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool CRegistryData::KeyExists(std::string_view path) const
{
    return NormalizeKeyPath(path).empty() || Find(path) != nullptr;
}

bool CRegistryData::HasSubKeys(std::string_view path) const
{
    const std::string folded = Folded(NormalizeKeyPath(path));
    if (folded.empty()) return !m_keys.empty();
    // The trailing separator stops "a\bc" from counting as a sub-key of "a\b". In sorted order the
    // first entry not below "a\b\" is a sub-key if there is one at all, so a single lookup
    // decides.
    const std::string prefix = folded + '\\';
    const auto it = m_keys.lower_bound(prefix);
    return it != m_keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void CRegistryData::CreateKey(std::string_view path)
{
    const std::string normal = NormalizeKeyPath(path);
    // Each pass takes a longer prefix, so "A\B\C" makes "A", "A\B" and then the whole path, when
    // find returns npos. An empty path gives an empty part and makes nothing.
    for (size_t end = 0; end != std::string::npos;) {
        end = normal.find('\\', end + 1);
        const std::string part = normal.substr(0, end);
        if (part.empty()) break;
        SKey& key = m_keys[Folded(part)];
        // An empty path marks an entry that the line above has just made; an existing key keeps
        // its first spelling.
        if (key.path.empty()) key.path = part;
    }
}

bool CRegistryData::DeleteKey(std::string_view path)
{
    const std::string folded = Folded(NormalizeKeyPath(path));
    if (folded.empty() || HasSubKeys(folded)) return false;
    return m_keys.erase(folded) == 1;
}

const SRegistryValue* CRegistryData::FindValue(std::string_view key, std::string_view name) const
{
    const SKey* k = NormalizeKeyPath(key).empty() ? &m_rootValues : Find(key);
    if (!k) return nullptr;
    const auto it = k->values.find(Folded(name));
    return it == k->values.end() ? nullptr : &it->second.value;
}

void CRegistryData::SetValue(std::string_view key, std::string_view name, SRegistryValue value)
{
    SKey* k = &m_rootValues;
    const std::string normal = NormalizeKeyPath(key);
    if (!normal.empty()) {
        // CreateKey must run before the map is indexed. Indexing alone would add an entry with an
        // empty path and no parents, and Serialize would write it as "[]", which Parse reads as
        // the root.
        CreateKey(normal);
        k = &m_keys[Folded(normal)];
    }
    SNamedValue& v = k->values[Folded(name)];
    // A later write under another casing changes the value but not the stored name.
    if (v.name.empty()) v.name = std::string(name);
    v.value = std::move(value);
}

bool CRegistryData::DeleteValue(std::string_view key, std::string_view name)
{
    const std::string normal = NormalizeKeyPath(key);
    SKey* k = &m_rootValues;
    if (!normal.empty()) {
        // Looks the key up with find, since indexing would create a missing key during a delete.
        const auto it = m_keys.find(Folded(normal));
        if (it == m_keys.end()) return false;
        k = &it->second;
    }
    return k->values.erase(Folded(name)) == 1;
}

// The map order puts a parent before its sub-keys and makes the output depend on the content, not
// on the order of the writes. The root is written first as "[]", and left out when it has no
// values.
std::string CRegistryData::Serialize() const
{
    std::string out = "; Quilvant settings. Written by the program as a whole (temporary file and rename);\n"
                      "; edit only while it is not running.\n";
    auto appendKey = [&out](const SKey& key) {
        out += '[';
        AppendEscaped(out, key.path, "[]");
        out += "]\n";
        for (const auto& [folded, v] : key.values) {
            out += '"';
            AppendEscaped(out, v.name, "\"");
            out += "\"=";
            const auto& d = v.value.data;
            switch (v.value.type) {
            case ERegistryType::Dword: {
                char hex[16];
                // Assembles the number from its least significant byte up: 2a 00 00 80 becomes
                // 0x8000002a and is written as "8000002a". The size test guards the four index
                // reads.
                const uint32_t n = d.size() == 4 ? uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24 : 0;
                std::snprintf(hex, sizeof hex, "%08x", n);
                out += "dword:";
                out += hex;
                break;
            }
            case ERegistryType::String:
                out += "sz:\"";
                // The length comes from the data, not from a terminator, so a stored NUL is
                // written as "%00" and is kept.
                AppendEscaped(out, std::string_view(reinterpret_cast<const char*>(d.data()), d.size()), "\"");
                out += '"';
                break;
            case ERegistryType::Binary:
                out += "hex:";
                for (uint8_t b : d) {
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
                break;
            }
            out += '\n';
        }
    };
    if (!m_rootValues.values.empty()) appendKey(m_rootValues);
    for (const auto& [folded, key] : m_keys) appendKey(key);
    return out;
}

bool CRegistryData::Parse(std::string_view text)
{
    CRegistryData parsed;
    // Points into the scratch object. Map nodes do not move when others are inserted, so the
    // pointer stays valid while more keys are added.
    SKey* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Accepts files saved with CR LF line ends; a raw CR inside a quoted text is still refused
        // by Unescape.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::string path;
            // A line holding just "[" fails the first test, so size - 2 cannot wrap around.
            if (line.back() != ']' || !Unescape(line.substr(1, line.size() - 2), path)) return false;
            const std::string normal = NormalizeKeyPath(path);
            if (normal.empty()) {
                current = &parsed.m_rootValues;
            } else {
                // A key line that repeats an earlier key continues it, and its values are merged.
                parsed.CreateKey(normal);
                current = &parsed.m_keys[Folded(normal)];
            }
            continue;
        }
        std::string name;
        SRegistryValue value;
        if (!current || !ParseValueLine(line, name, value)) return false;
        // When names differ only by case, the last line wins for both value and spelling, whereas
        // SetValue keeps the first spelling.
        SNamedValue& v = current->values[Folded(name)];
        v.name = std::move(name);
        v.value = std::move(value);
    }
    *this = std::move(parsed);
    return true;
}

} // namespace Platform
