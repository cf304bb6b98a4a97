// The text rules of a template run: variable references in texts, the comparison of "if", and the
// comment a page receives for a variable that does not exist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor {

class CTemplateVariables;

// The text with each "%name%" replaced by the variable's value (nothing when it does not exist)
// and each "%%" by "%". A '%' without a closing one is copied with the rest. Values are not
// expanded again.
std::string ExpandTemplateVariables(const CTemplateVariables& variables, std::string_view text);

// 1 when left < right, 2 when equal, 4 when greater: as decimal numbers when both texts are whole
// numbers (strtod's form in the "C" locale, leading blanks allowed, no hexadecimal, infinity or
// NaN; an empty text is 0), else byte by byte as unsigned characters.
uint32_t CompareTemplateOperands(std::string_view left, std::string_view right);

// "<!--WARNING: variable "name" does not exist.-->" with at most the name's first 100 bytes.
std::string MissingVariableComment(std::string_view name);

} // namespace Vantor
