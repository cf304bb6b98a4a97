// Element writers of the program's XML files: one element per call, written onto a stream.
//
// Every writer writes indent, "<name>", the value, "</name>", line end; the name is written as it
// is. Texts go through WriteXmlText (ISO-8859-1, CDATA when needed). Integers are decimal;
// doubles keep the stream's floating-point format and precision. Numbers are always written in
// the "C" locale, whatever locale the stream holds. Most writers leave a zero, false or empty value
// out, so readers take a missing element as that value; the ...Always forms write every value.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace Vantor {

// Nothing for a null or empty text.
void WriteXmlElement(std::ostream& stream, std::string_view name, const char* text,
                     std::string_view indent, std::string_view lineEnd);

// Nothing when the value is 0.
void WriteXmlIntElement(std::ostream& stream, std::string_view name, int32_t value,
                        std::string_view indent, std::string_view lineEnd);
void WriteXmlUnsignedElement(std::ostream& stream, std::string_view name, uint32_t value,
                             std::string_view indent, std::string_view lineEnd);
void WriteXmlDoubleElement(std::ostream& stream, std::string_view name, double value,
                           std::string_view indent, std::string_view lineEnd);

// Written as 1; nothing when false.
void WriteXmlBoolElement(std::ostream& stream, std::string_view name, bool value,
                         std::string_view indent, std::string_view lineEnd);

void WriteXmlIntElementAlways(std::ostream& stream, std::string_view name, int32_t value,
                              std::string_view indent, std::string_view lineEnd);
void WriteXmlDoubleElementAlways(std::ostream& stream, std::string_view name, double value,
                                 std::string_view indent, std::string_view lineEnd);

} // namespace Vantor
