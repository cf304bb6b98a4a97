/*
 * Appends one named value at a time to a report string, as a text line or, when xml is set, as an
 * element. Both public functions branch on that flag and share one element writer, so the same
 * calls serve either form.
 */
#include "engine/foundation/ReportFields.h"

#include "engine/foundation/xml/XmlText.h"

namespace Vantor {

namespace {

void AppendElementName(std::string& report, std::string_view name)
{
    if (name.empty()) return;
    const char first = name.front();
    // Only an ASCII capital is lowered, whatever the locale: "FileName" becomes "fileName".
    report += first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    report.append(name.substr(1));
}

void AppendElement(std::string& report, std::string_view name, std::string_view content)
{
    report += '<';
    AppendElementName(report, name);
    report += '>';
    report += content;
    report += "</";
    AppendElementName(report, name);
    report += ">\r\n";
}

} // namespace

void AppendField(std::string& report, std::string_view name, const char* value, bool xml)
{
    if (!value) return;
    if (xml) {
        AppendElement(report, name, MakeXmlText(value));
        return;
    }
    report += name;
    report += ": ";
    report += value;
    report += "\r\n";
}

void AppendNumberField(std::string& report, std::string_view name, uint32_t value, bool xml,
                       const char* unitSuffix)
{
    const std::string number = std::to_string(value);
    if (xml) {
        // Decimal digits hold nothing that XML must escape, so the number skips MakeXmlText.
        AppendElement(report, name, number);
        return;
    }
    report += name;
    report += ": ";
    report += number;
    if (unitSuffix) report += unitSuffix;
    report += "\r\n";
}

} // namespace Vantor
