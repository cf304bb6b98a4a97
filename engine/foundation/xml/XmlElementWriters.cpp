/*
 * Formats single values as XML elements and writes them to a stream. The public writers first
 * decide whether the value is to be left out, then turn it into text, and all end in WriteElement,
 * which puts the tags around content that must already be escaped. The caller's stream supplies
 * only the format of doubles; its locale and field width have no effect.
 */
#include "engine/foundation/xml/XmlElementWriters.h"

#include "engine/foundation/xml/XmlText.h"

#include <charconv>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

namespace Vantor {

namespace {

// Unformatted output, so a width or fill set on the stream pads nothing, and the view needs no
// terminating null.
void Put(std::ostream& stream, std::string_view text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteElement(std::ostream& stream, std::string_view name, std::string_view content,
                  std::string_view indent, std::string_view lineEnd)
{
    Put(stream, indent);
    Put(stream, "<");
    Put(stream, name);
    Put(stream, ">");
    Put(stream, content);
    Put(stream, "</");
    Put(stream, name);
    Put(stream, ">");
    Put(stream, lineEnd);
}

template <class T>
void WriteIntegerElement(std::ostream& stream, std::string_view name, T value, std::string_view indent,
                         std::string_view lineEnd)
{
    // The longest value, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room and its error code is not tested. No null is appended; result.ptr marks the end.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    WriteElement(stream, name, std::string_view(digits, result.ptr), indent, lineEnd);
}

// The stream's format flags and precision, in the "C" locale.
std::string FormatDouble(const std::ostream& stream, double value)
{
    // A separate stream leaves the caller's locale untouched. With default flags and precision 6,
    // 1234567.0 comes out as 1.23457e+06.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.flags(stream.flags());
    text.precision(stream.precision());
    text << value;
    return std::move(text).str();
}

} // namespace

void WriteXmlElement(std::ostream& stream, std::string_view name, const char* text,
                     std::string_view indent, std::string_view lineEnd)
{
    // The null test must come first, as a string_view cannot be built from a null pointer.
    if (!text || !*text) return;
    std::string content;
    AppendXmlText(content, text, EXmlCharset::Latin1);
    WriteElement(stream, name, content, indent, lineEnd);
}

void WriteXmlIntElement(std::ostream& stream, std::string_view name, int32_t value,
                        std::string_view indent, std::string_view lineEnd)
{
    if (value != 0) WriteIntegerElement(stream, name, value, indent, lineEnd);
}

void WriteXmlUnsignedElement(std::ostream& stream, std::string_view name, uint32_t value,
                             std::string_view indent, std::string_view lineEnd)
{
    if (value != 0) WriteIntegerElement(stream, name, value, indent, lineEnd);
}

void WriteXmlDoubleElement(std::ostream& stream, std::string_view name, double value,
                           std::string_view indent, std::string_view lineEnd)
{
    // The value is tested, not its printed form: in fixed format with precision 2, 0.001 is
    // written as 0.00. Negative zero equals 0.0 and is left out.
    if (value != 0.0) WriteXmlDoubleElementAlways(stream, name, value, indent, lineEnd);
}

void WriteXmlBoolElement(std::ostream& stream, std::string_view name, bool value,
                         std::string_view indent, std::string_view lineEnd)
{
    if (value) WriteElement(stream, name, "1", indent, lineEnd);
}

void WriteXmlIntElementAlways(std::ostream& stream, std::string_view name, int32_t value,
                              std::string_view indent, std::string_view lineEnd)
{
    WriteIntegerElement(stream, name, value, indent, lineEnd);
}

void WriteXmlDoubleElementAlways(std::ostream& stream, std::string_view name, double value,
                                 std::string_view indent, std::string_view lineEnd)
{
    WriteElement(stream, name, FormatDouble(stream, value), indent, lineEnd);
}

} // namespace Vantor
