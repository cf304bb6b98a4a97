// Report fields: one list of calls gives a report either as text lines or as XML elements.
//
// Text: name, ": ", value (numbers with their unit suffix), "\r\n"; values are written as they are.
// XML: "<element>", the value (through MakeXmlText, so ASCII only), "</element>", "\r\n", where the
// element is the name with its first letter in lower case; a number's unit suffix is left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor {

// Nothing when the value is null.
void AppendField(std::string& report, std::string_view name, const char* value, bool xml);

// The value in decimal; the unit suffix (may be null) only in the text form.
void AppendNumberField(std::string& report, std::string_view name, uint32_t value, bool xml,
                       const char* unitSuffix = nullptr);

} // namespace Vantor
