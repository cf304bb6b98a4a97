#include "engine/foundation/Messages.h"

#include "engine/foundation/ClassicLocale.h"
#include "engine/foundation/ResourceModule.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantor {

int64_t CMessageArg::AsInteger() const
{
    switch (m_kind) {
    case EKind::Integer: return m_int;
    case EKind::Unsigned: return static_cast<int64_t>(m_uint);
    case EKind::Real: return static_cast<int64_t>(m_real);
    case EKind::Text: return std::strtoll(std::string(m_text).c_str(), nullptr, 10);
    }
    return 0;
}

uint64_t CMessageArg::AsUnsigned() const
{
    const uint64_t v = m_kind == EKind::Unsigned ? m_uint : static_cast<uint64_t>(AsInteger());
    return m_wide ? v : static_cast<uint32_t>(v);
}

double CMessageArg::AsReal() const
{
    switch (m_kind) {
    case EKind::Integer: return static_cast<double>(m_int);
    case EKind::Unsigned: return static_cast<double>(m_uint);
    case EKind::Real: return m_real;
    case EKind::Text: return std::strtod(std::string(m_text).c_str(), nullptr);
    }
    return 0;
}

std::string CMessageArg::AsText() const
{
    switch (m_kind) {
    case EKind::Integer: return std::to_string(m_int);
    case EKind::Unsigned: return std::to_string(m_uint);
    case EKind::Real: {
        char buf[64];
        CClassicLocaleScope classic;
        std::snprintf(buf, sizeof buf, "%g", m_real);
        return buf;
    }
    case EKind::Text: return std::string(m_text);
    }
    return {};
}

bool LoadMessage(std::string& text, int32_t id)
{
    return FindMessageText(id, text);
}

namespace {

constexpr size_t kPrintBuffer = 2048; // one placeholder prints at most 2047 characters

struct SSpec {
    std::string flagsWidthPrecision; // printf text between '%' and the length modifier
    char conversion = 's';
};

// Parses the text between the two '!' of a placeholder. False for anything but flags, width,
// precision, a length modifier and one known conversion letter.
bool ParseSpec(std::string_view spec, SSpec& out)
{
    size_t i = 0;
    while (i < spec.size() && std::strchr("-+ #0", spec[i])) ++i;
    while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) ++i;
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) ++i;
    }
    out.flagsWidthPrecision.assign(spec.substr(0, i));
    // Length modifiers are accepted and ignored: the argument's own type decides the width.
    while (i + 1 < spec.size() && std::strchr("hlLjztqI", spec[i])) {
        ++i;
        if (spec[i - 1] == 'I')
            while (i + 1 < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) ++i;
    }
    if (i + 1 != spec.size() || !std::strchr("diouxXeEfgGs", spec[i])) return false;
    out.conversion = spec[i];
    return true;
}

void Print(std::string& out, const SSpec& spec, const CMessageArg& arg)
{
    char buf[kPrintBuffer];
    CClassicLocaleScope classic; // numbers print the same in every locale
    const std::string head = "%" + spec.flagsWidthPrecision;
    int n = 0;
    switch (spec.conversion) {
    case 'd': case 'i':
        n = std::snprintf(buf, sizeof buf, (head + PRId64).c_str(), arg.AsInteger());
        break;
    case 'o': case 'u': case 'x': case 'X': {
        const char* len = spec.conversion == 'o' ? PRIo64 : spec.conversion == 'u' ? PRIu64 : spec.conversion == 'x' ? PRIx64 : PRIX64;
        n = std::snprintf(buf, sizeof buf, (head + len).c_str(), arg.AsUnsigned());
        break;
    }
    case 'e': case 'E': case 'f': case 'g': case 'G':
        n = std::snprintf(buf, sizeof buf, (head + spec.conversion).c_str(), arg.AsReal());
        break;
    default: {
        const std::string text = arg.AsText();
        n = std::snprintf(buf, sizeof buf, (head + 's').c_str(), text.c_str());
        break;
    }
    }
    if (n > 0) out.append(buf, std::min(static_cast<size_t>(n), kPrintBuffer - 1));
}

} // namespace

bool FormatMessagePattern(std::string& out, std::string_view pattern, MessageArgs args)
{
    out.clear();
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size() || pattern[i + 1] < '1' || pattern[i + 1] > '9') {
            out += c;
            ++i;
            continue;
        }
        const size_t number = static_cast<size_t>(pattern[i + 1] - '0');
        size_t next = i + 2;
        SSpec spec;
        bool valid = true;
        if (next < pattern.size() && pattern[next] == '!') {
            const size_t open = next + 1;
            size_t close = open;
            while (close < pattern.size() && pattern[close] != '!' && pattern[close] != '*' && pattern[close] != '\0') ++close;
            if (close >= pattern.size() || pattern[close] != '!') return true; // unclosed or '*': output ends here
            valid = ParseSpec(pattern.substr(open, close - open), spec);
            next = close + 1;
        }
        if (!valid) out.append(pattern.substr(i, next - i)); // unknown conversion: shown as written, no argument read
        else if (number <= args.size()) Print(out, spec, args[number - 1]);
        i = next;
    }
    return true;
}

bool VFormatMessageText(std::string& out, int32_t id, MessageArgs args)
{
    std::string pattern;
    if (!LoadMessage(pattern, id)) {
        out = "invalid message ID #" + std::to_string(id);
        return false;
    }
    return FormatMessagePattern(out, pattern, args);
}

} // namespace Vantor
