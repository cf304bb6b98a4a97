// How template directives are cut into their arguments. Each token function takes the text, trims
// it and returns the token with the rest after it (trimmed). Trimming removes space, tab, CR and
// LF from both ends.
//   word:   "[text up to the first ]" (the rest loses one leading ','), else up to the first space,
//           tab, CR, LF or ',';
//   quoted: between two equal quote characters (" or '); empty, the whole trimmed text left, when
//           the text does not begin with a quote that closes;
//   value:  a quoted token, else a word token of the rest.
#pragma once

#include <string>
#include <string_view>

namespace Vantor::TemplateTokens {

struct SToken {
    std::string token;
    std::string rest;
};

std::string Trim(std::string_view text);
SToken WordToken(std::string_view text);
SToken QuotedToken(std::string_view text);
SToken ValueToken(std::string_view text);
// Whether the text begins with the keyword, without regard to ASCII case.
bool StartsWithKeyword(std::string_view text, std::string_view keyword);
bool EqualsKeyword(std::string_view text, std::string_view keyword);

} // namespace Vantor::TemplateTokens
