#include "engine/documents/templates/TemplateTokens.h"

#include <cctype>

namespace Vantor::TemplateTokens {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

bool SameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

SToken WordToken(std::string_view text)
{
    const std::string trimmed = Trim(text);
    const std::string_view t = trimmed;
    if (!t.empty() && t.front() == '[') {
        const size_t close = t.find(']');
        if (close == std::string_view::npos) return {std::string(t.substr(1)), {}};
        std::string rest = Trim(t.substr(close + 1));
        if (!rest.empty() && rest.front() == ',') rest = Trim(std::string_view(rest).substr(1));
        return {std::string(t.substr(1, close - 1)), rest};
    }
    const size_t end = t.find_first_of(" \n\r\t,");
    if (end == std::string_view::npos) return {trimmed, {}};
    return {std::string(t.substr(0, end)), Trim(t.substr(end + 1))};
}

SToken QuotedToken(std::string_view text)
{
    const std::string trimmed = Trim(text);
    const std::string_view t = trimmed;
    if (!t.empty() && (t.front() == '"' || t.front() == '\'')) {
        const size_t close = t.find(t.front(), 1);
        if (close != std::string_view::npos)
            return {std::string(t.substr(1, close - 1)), Trim(t.substr(close + 1))};
    }
    return {{}, trimmed};
}

SToken ValueToken(std::string_view text)
{
    SToken quoted = QuotedToken(text);
    if (!quoted.token.empty()) return quoted;
    return WordToken(quoted.rest);
}

bool StartsWithKeyword(std::string_view text, std::string_view keyword)
{
    if (text.size() < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (!SameLetter(text[i], keyword[i])) return false;
    return true;
}

bool EqualsKeyword(std::string_view text, std::string_view keyword)
{
    return text.size() == keyword.size() && StartsWithKeyword(text, keyword);
}

} // namespace Vantor::TemplateTokens
