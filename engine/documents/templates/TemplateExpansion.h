// The text rules of a template run: variable references in texts, the comparison of "if", the
// escaping of values written into a page, and the comment a page receives for a variable that
// does not exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vantor {

class CTemplateVariables;

// The text with each "%name%" replaced by the variable's value (nothing when it does not exist)
// and each "%%" by "%". A '%' without a closing one is copied with the rest. Values are not
// expanded again.
std::string ExpandTemplateVariables(const CTemplateVariables& variables, std::string_view text);
// The same, or nothing as soon as the result would be longer than limit bytes.
std::optional<std::string> ExpandTemplateVariablesWithin(const CTemplateVariables& variables, std::string_view text,
                                                         size_t limit);

// The text as HTML page text or attribute value: '&', '<', '>', '"' and '\'' as character references.
std::string EscapeTemplateHtml(std::string_view text);
// The text as a relative URL: every byte but ASCII letters, digits and "-._~/" percent-encoded,
// so that a file name stays one path however it is spelt.
std::string EscapeTemplateUrl(std::string_view text);

// 1 when left < right, 2 when equal, 4 when greater: as decimal numbers when both texts are whole
// numbers (strtod's form in the "C" locale, leading blanks allowed, no hexadecimal, infinity or
// NaN; an empty text is 0), else byte by byte as unsigned characters.
uint32_t CompareTemplateOperands(std::string_view left, std::string_view right);

// "<!--WARNING: variable "name" does not exist.-->" with at most the name's first 100 bytes,
// escaped so that it cannot end the comment.
std::string MissingVariableComment(std::string_view name);

} // namespace Vantor
