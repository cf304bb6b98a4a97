/*
 * Checks the two forms in which a report field is appended to a string, a text line or an XML
 * element chosen by the bool argument, and what each form does to names, special characters, units
 * and null values.
 */
#include "engine/foundation/ReportFields.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(AppendField, WritesALineOrAnElementNamedInLowerCamelCase)
{
    std::string text, xml;
    AppendField(text, "FullName", "Ann", false);
    AppendField(xml, "FullName", "Ann", true);
    EXPECT_EQ(text, "FullName: Ann\r\n");
    EXPECT_EQ(xml, "<fullName>Ann</fullName>\r\n");
}

TEST(AppendField, EscapesOnlyTheXmlForm)
{
    const char* value = "R&D <Z\xC3\xBCrich>";
    std::string text, xml;
    AppendField(text, "Department", value, false);
    AppendField(xml, "Department", value, true);
    EXPECT_EQ(text, "Department: R&D <Z\xC3\xBCrich>\r\n");
    // The two bytes C3 BC are one character, 252, written as a numeric reference. References are
    // not expanded inside CDATA, so the section closes before it and a new one opens after.
    EXPECT_EQ(xml, "<department><![CDATA[R&D <Z]]>&#252;<![CDATA[rich>]]></department>\r\n");
}

TEST(AppendField, NullValueWritesNothing)
{
    std::string report = "before\r\n";
    AppendField(report, "Email", nullptr, false);
    AppendField(report, "Email", nullptr, true);
    EXPECT_EQ(report, "before\r\n");
}

TEST(AppendNumberField, WritesTheUnitSuffixInTheTextFormOnly)
{
    std::string text, xml;
    // The largest 32-bit unsigned value would show up as -1 if it were formatted as signed.
    AppendNumberField(text, "FreeMemory", 4294967295u, false, " MB");
    AppendNumberField(text, "Processors", 8, false);
    AppendNumberField(xml, "FreeMemory", 4294967295u, true, " MB");
    EXPECT_EQ(text, "FreeMemory: 4294967295 MB\r\nProcessors: 8\r\n");
    EXPECT_EQ(xml, "<freeMemory>4294967295</freeMemory>\r\n");
}
