/*
 * Checks the XML element writers byte for byte. The plain writers leave out an element whose value
 * is empty, null, zero or false, while those ending in Always write a zero too. Texts go out as
 * ISO-8859-1, and doubles follow the stream's precision and notation but not its locale.
 */
#include "engine/foundation/xml/XmlElementWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>

using namespace Vantor;

namespace {

// A locale that writes 1234.5 as "1.234,5".
class CGermanPunctuation : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with the value 3, not the digit: groups of three.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(XmlElementWriters, WriteASmallElementTreeByteForByte)
{
    std::ostringstream s;
    s << "<lens>\n";
    WriteXmlElement(s, "name", "Wide & tall", "\t", "\n");
    WriteXmlElement(s, "maker", "Caf\xC3\xA9 \xE2\x82\xAC", "\t", "\n");
    WriteXmlElement(s, "note", "", "\t", "\n");
    WriteXmlElement(s, "comment", nullptr, "\t", "\n");
    WriteXmlIntElement(s, "type", 0, "\t", "\n");
    WriteXmlIntElement(s, "width", -1200, "\t", "\n");
    WriteXmlUnsignedElement(s, "flags", 0, "\t", "\n");
    // Above the signed 32-bit maximum, so it must not pass through an int.
    WriteXmlUnsignedElement(s, "serial", 4000000000u, "\t", "\n");
    WriteXmlBoolElement(s, "fisheye", false, "\t", "\n");
    WriteXmlBoolElement(s, "calibrated", true, "\t", "\n");
    WriteXmlIntElementAlways(s, "rotation", 0, "\t", "\n");
    WriteXmlDoubleElement(s, "tilt", 0.0, "\t", "\n");
    // -0.0 compares equal to 0, so it is left out as well.
    WriteXmlDoubleElement(s, "roll", -0.0, "\t", "\n");
    WriteXmlDoubleElement(s, "fieldOfView", 1.5, "\t", "\n");
    WriteXmlDoubleElementAlways(s, "shift", 0.0, "\t", "\n");
    WriteXmlDoubleElement(s, "scale", 1.0 / 3.0, "\t", "\n");
    s << "</lens>\n";

    EXPECT_EQ(s.str(),
              "<lens>\n"
              "\t<name><![CDATA[Wide & tall]]></name>\n"
              "\t<maker>Caf\xE9 &#8364;</maker>\n"
              "\t<width>-1200</width>\n"
              "\t<serial>4000000000</serial>\n"
              "\t<calibrated>1</calibrated>\n"
              "\t<rotation>0</rotation>\n"
              "\t<fieldOfView>1.5</fieldOfView>\n"
              "\t<shift>0</shift>\n"
              "\t<scale>0.333333</scale>\n"
              "</lens>\n");
}

TEST(XmlElementWriters, DoublesKeepTheStreamsFormatButNeverItsLocale)
{
    std::ostringstream s;
    // The locale takes ownership of the facet and deletes it. If it were applied, the first two
    // values would come out as 1.234,5 and 1.234.567.
    s.imbue(std::locale(std::locale::classic(), new CGermanPunctuation));
    WriteXmlDoubleElementAlways(s, "a", 1234.5, "", "|");
    WriteXmlIntElementAlways(s, "b", 1234567, "", "|");
    s << std::fixed;
    s.precision(2);
    WriteXmlDoubleElement(s, "c", 1.5, "", "|");
    s << std::scientific;
    WriteXmlDoubleElement(s, "d", 1234.5, "", "|");
    s << std::defaultfloat;
    s.precision(6);
    // NaN is not equal to zero, so even the writer that leaves out zeros writes it.
    WriteXmlDoubleElement(s, "e", std::nan(""), "", "|");
    EXPECT_EQ(s.str(), "<a>1234.5</a>|<b>1234567</b>|<c>1.50</c>|<d>1.23e+03</d>|<e>nan</e>|");
}
