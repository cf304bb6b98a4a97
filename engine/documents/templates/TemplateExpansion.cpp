#include "engine/documents/templates/TemplateExpansion.h"

#include "engine/bitmapio/template/TemplateVariables.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace Vantor {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsCBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number when the whole text is one decimal number as strtod reads it.
std::optional<double> ReadWholeNumber(std::string_view text)
{
    if (text.empty()) return 0.0;
    size_t i = 0;
    while (i < text.size() && IsCBlank(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t mantissa = i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e])) ++e;
            i = e;
        }
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const char* first = text.data() + mantissa;
    const std::from_chars_result read =
        std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range) {
        // Too large becomes infinite, too small zero, as strtod gives them.
        const size_t exponent = text.find_first_of("eE", mantissa);
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

} // namespace

std::string ExpandTemplateVariables(const CTemplateVariables& variables, std::string_view text)
{
    return *ExpandTemplateVariablesWithin(variables, text, std::string::npos);
}

std::optional<std::string> ExpandTemplateVariablesWithin(const CTemplateVariables& variables, std::string_view text,
                                                         size_t limit)
{
    std::string result;
    const auto append = [&result, limit](std::string_view piece) {
        if (piece.size() > limit - result.size()) return false;
        result += piece;
        return true;
    };
    for (;;) {
        const size_t open = text.find('%');
        if (!append(text.substr(0, open))) return std::nullopt;
        if (open == std::string_view::npos) break;
        if (open + 1 < text.size() && text[open + 1] == '%') {
            if (!append("%")) return std::nullopt;
            text.remove_prefix(open + 2);
            continue;
        }
        const size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            if (!append(text.substr(open))) return std::nullopt;
            break;
        }
        if (const auto value = variables.Get(text.substr(open + 1, close - open - 1)))
            if (!append(*value)) return std::nullopt;
        text.remove_prefix(close + 1);
    }
    return result;
}

std::string EscapeTemplateHtml(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&#39;"; break;
        default: result += c; break;
        }
    }
    return result;
}

std::string EscapeTemplateUrl(std::string_view text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || IsDigit(c) || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            result += c;
        } else {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        }
    }
    return result;
}

uint32_t CompareTemplateOperands(std::string_view left, std::string_view right)
{
    const std::optional<double> a = ReadWholeNumber(left);
    const std::optional<double> b = ReadWholeNumber(right);
    if (a && b) return *a < *b ? 1u : *a > *b ? 4u : 2u;
    const int order = left.compare(right); // char_traits<char> compares as unsigned char
    return order < 0 ? 1u : order > 0 ? 4u : 2u;
}

std::string MissingVariableComment(std::string_view name)
{
    std::string shown = EscapeTemplateHtml(name.substr(0, 100));
    // "--" may not stand inside a comment: every '-' as a reference.
    for (size_t at = shown.find('-'); at != std::string::npos; at = shown.find('-', at)) shown.replace(at, 1, "&#45;");
    return "<!--WARNING: variable \"" + shown + "\" does not exist.-->";
}

} // namespace Vantor
