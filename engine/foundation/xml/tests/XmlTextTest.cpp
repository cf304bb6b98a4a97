/*
 * Pins down the exact XML produced for a text by MakeXmlText, in ASCII, and by WriteXmlText, in
 * ISO-8859-1. Where a case lists a single expected string both must agree on it; where the
 * charsets differ, each has its own column. Written turns the stream form into a string so that
 * both compare alike.
 */
#include "engine/foundation/xml/XmlText.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vantor;

namespace {

std::string Written(std::string_view text)
{
    std::ostringstream stream;
    WriteXmlText(stream, text);
    return stream.str();
}

} // namespace

TEST(NeedsCData, TrueForTabLineBreaksAmpersandAndLessThan)
{
    for (const char* text : {"a\tb", "a\rb", "a\nb", "Tom & Jerry", "a<b", "<"}) EXPECT_TRUE(NeedsCData(text)) << text;
    for (const char* text : {"", "plain", "a > b", "\"quoted\" 'text'", "]]>", "\xC3\xA9"})
        EXPECT_FALSE(NeedsCData(text)) << text;
}

TEST(XmlText, WrapsInCDataOnlyWhenNeededAndEscapesNothingElse)
{
    struct {
        const char* text;
        const char* xml;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a > b \"q\" 'x'", "a > b \"q\" 'x'"},
        {"Tom & Jerry", "<![CDATA[Tom & Jerry]]>"},
        {"a<b", "<![CDATA[a<b]]>"},
        {"a\tb", "<![CDATA[a\tb]]>"},
        {"line 1\nline 2", "<![CDATA[line 1\nline 2]]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeXmlText(c.text), c.xml) << c.text;
        EXPECT_EQ(Written(c.text), c.xml) << c.text;
    }
}

TEST(XmlText, NeverLetsBracketsEndOrFakeTheEndOfACDataSection)
{
    // In "x]]>y & z" the first section ends after "]]" and the next begins with ">", so the
    // closing mark never stands inside the text of one. Brackets at the end, as in "&]]", need no
    // split: in "]]]]>" a reader finds the end at the last two.
    struct {
        const char* text;
        const char* xml;
    } cases[] = {
        {"x]]>y & z", "<![CDATA[x]]]]><![CDATA[>y & z]]>"},
        {"]]>]]>&", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>&]]>"},
        {"a]]]>&", "<![CDATA[a]]]]]><![CDATA[>&]]>"},
        {"a]&]>&", "<![CDATA[a]&]>&]]>"},
        {"&]]", "<![CDATA[&]]]]>"},
        {"x]]>y", "x]]&gt;y"}, // outside CDATA "]]>" is not allowed in character data either
        {"]]]>", "]]]&gt;"},
        {"] ]>", "] ]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeXmlText(c.text), c.xml) << c.text;
        EXPECT_EQ(Written(c.text), c.xml) << c.text;
    }
}

TEST(XmlText, WritesWhatTheCharsetCannotHoldAsCharacterReferences)
{
    // E2 82 AC is U+20AC, decimal 8364. A reference at the start or end of a text leaves no empty
    // section beside it. The last three cases are a cut sequence, an overlong form and a
    // surrogate; their bytes are taken singly, E2 as 226 and 82 as 130.
    struct {
        const char* text;
        const char* latin1; // WriteXmlText: the program's files
        const char* ascii;  // MakeXmlText: XML built in memory
    } cases[] = {
        {"Z\xC3\xBCrich", "Z\xFCrich", "Z&#252;rich"},
        {"5 \xE2\x82\xAC", "5 &#8364;", "5 &#8364;"},
        {"\xF0\x9F\x98\x80", "&#128512;", "&#128512;"},
        {"\xE2\x82\xAC & \xC3\xA9", "&#8364;<![CDATA[ & \xE9]]>", "&#8364;<![CDATA[ & ]]>&#233;"},
        {"a&\xE2\x82\xAC", "<![CDATA[a&]]>&#8364;", "<![CDATA[a&]]>&#8364;"},
        {"&]]\xE2\x82\xAC>", "<![CDATA[&]]]]>&#8364;<![CDATA[>]]>", "<![CDATA[&]]]]>&#8364;<![CDATA[>]]>"},
        // Not UTF-8: each byte is the Latin-1 character of its value.
        {"caf\xE9", "caf\xE9", "caf&#233;"},
        {"\xE2\x82", "\xE2\x82", "&#226;&#130;"},
        {"\xC0\xAF", "\xC0\xAF", "&#192;&#175;"},
        {"\xED\xA0\x80", "\xED\xA0\x80", "&#237;&#160;&#128;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written(c.text), c.latin1) << c.text;
        EXPECT_EQ(MakeXmlText(c.text), c.ascii) << c.text;
    }
}

TEST(XmlText, KeepsCarriageReturnsAndReplacesCharactersXmlForbids)
{
    // "\r" asks for CDATA, yet gives a bare reference because nothing is left to put in a section.
    // The literal "a\x01" "b" is split because the escape would otherwise take the b as a hex
    // digit.
    struct {
        const char* text;
        const char* xml;
    } cases[] = {
        {"a\r\nb", "<![CDATA[a]]>&#13;<![CDATA[\nb]]>"},
        {"\r", "&#13;"},
        {"a\x01" "b", "a&#65533;b"},
        {"\x1F&", "&#65533;<![CDATA[&]]>"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "&#65533;&#65533;"},
        {"\x7F", "\x7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeXmlText(c.text), c.xml) << c.text;
        EXPECT_EQ(Written(c.text), c.xml) << c.text;
    }
    // The length is given because a plain C string would end at the null character.
    EXPECT_EQ(MakeXmlText(std::string_view("a\0b", 3)), "a&#65533;b");
}
