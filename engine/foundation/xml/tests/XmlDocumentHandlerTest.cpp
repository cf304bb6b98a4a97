/*
 * Checks how CXMLDocumentHandler turns element text into strings and range-checked numbers, and
 * parser errors into numbered messages. The number cases call the handler directly through
 * SOpenValue; the nesting, root and parser error cases run documents through the expat parser with
 * CTextCollector. Either way startElement and then BeginElement come before the text, and values
 * are read while the element is still open. Problems with a value end up as warnings in the CError
 * the handler was given.
 */
#include "engine/foundation/xml/XmlDocumentHandler.h"

#include "engine/foundation/Messages.h"
#include "engine/foundation/xml/ExpatParser.h"

#include "testing/CommaLocale.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Vantor;

namespace {

using ParseException = SAX::basic_SAXParseException<char>;
using Ids = std::vector<int32_t>;

Ids WarningIds(const CError& errors)
{
    Ids ids;
    for (size_t i = 0; i < errors.GetWarningCount(); ++i) ids.push_back(errors.GetWarningIdAt(i));
    return ids;
}

// A handler like the program's: the root must be "root"; every element is named after itself and
// its text is recorded when it ends.
class CTextCollector : public CXMLDocumentHandler {
public:
    explicit CTextCollector(CError& errors) : CXMLDocumentHandler(errors) {}
    std::vector<std::pair<std::string, std::string>> texts;

    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override
    {
        // The base goes first: it counts the level, so GetDepth is 0 for the root, and it throws
        // when the nesting is too deep.
        CXMLDocumentHandler::startElement(name, attributes);
        if (GetDepth() == 0 && name != "root") throw ParseException("wrong root element", "", "", -1, -1);
        // BeginElement takes a bare pointer. push_back on a deque does not move the strings
        // already held, and none is removed, so earlier names stay valid while further elements
        // open; a vector would move them when it grows.
        m_names.push_back(name);
        BeginElement(m_names.back().c_str());
    }
    void endElement(const std::string& name) override
    {
        // Name and text are read before the base ends the element, while they are still this
        // element's.
        texts.emplace_back(GetElementName(), GetText());
        CXMLDocumentHandler::endElement(name);
    }

private:
    std::deque<std::string> m_names; // the names BeginElement points at
};

void Parse(const std::string& document, CTextCollector& handler)
{
    std::istringstream stream(document);
    SAX::basic_InputSource<char> source(stream);
    expat parser;
    parser.setDocumentHandler(handler);
    parser.setErrorHandler(handler);
    parser.parse(source);
}

// A handler with one open element "value" holding the given text.
struct SOpenValue {
    // Must stay declared before handler, which is constructed with it: members are initialised in
    // declaration order.
    CError errors;
    CXMLDocumentHandler handler{errors};
    explicit SOpenValue(const std::string& text)
    {
        handler.startElement("value", nullptr);
        handler.BeginElement("value");
        handler.characters(text);
    }
};

} // namespace

// 10156 reports text left after the number, 10157 a value below the minimum and 10158 one above
// the maximum. "12abc" gives two warnings: 12 is read, "abc" is left over, then 12 is cut to 10.
// An empty text counts as 0 without complaint but is still clamped, so with a minimum of 1 it
// gives 1 and 10157.
TEST(XmlDocumentHandler, IntValuesAreClampedWithWarnings)
{
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    // 4294967295 tells clamping from wrapping: wrapped to 32 bits it would be -1 and give 0 with
    // 10157, but the maximum with 10158 is expected.
    const struct {
        const char* text;
        int32_t minimum, maximum, expected;
        Ids warnings;
    } cases[] = {
        {"7", 0, 10, 7, {}},
        {" +7", 0, 10, 7, {}},
        {"-2147483648", kMin, kMax, kMin, {}},
        {"2147483647", kMin, kMax, kMax, {}},
        {"12abc", 0, 10, 10, {10156, 10158}},
        {"-3", 0, 10, 0, {10157}},
        {"", 0, 10, 0, {}},
        {"", 1, 10, 1, {10157}},
        {"abc", kMin, kMax, 0, {10156}},
        {"1.5", kMin, kMax, 1, {10156}},
        {"0x10", kMin, kMax, 0, {10156}},
        {"7\n", 0, 10, 7, {10156}},
        // beyond 32 bits: an unsigned value or garbage digits are clamped, never wrapped
        {"2147483648", kMin, kMax, kMax, {10158}},
        {"4294967295", 0, kMax, kMax, {10158}},
        {"-2147483649", kMin, kMax, kMin, {10157}},
        {"99999999999999999999999", kMin, kMax, kMax, {10158}},
        // booleans: 0 to 1
        {"1", 0, 1, 1, {}},
        {"0", 0, 1, 0, {}},
        {"2", 0, 1, 1, {10158}},
        {"-1", 0, 1, 0, {10157}},
        {"yes", 0, 1, 0, {10156}},
    };
    for (const auto& c : cases) {
        SOpenValue v(c.text);
        EXPECT_EQ(v.handler.GetIntValue(c.minimum, c.maximum), c.expected) << c.text;
        EXPECT_EQ(WarningIds(v.errors), c.warnings) << c.text;
        EXPECT_FALSE(v.errors.HasErrors());
    }
}

// 10159 and 10160 are the warnings for a real below and above the limits. 1e400 does not fit a
// double but is still a number, so it is clamped to DBL_MAX; nan and inf are refused and count as
// 0. That 0 is clamped in turn: in the range 1 to 2, nan gives 1 with 10156 and 10159.
TEST(XmlDocumentHandler, RealValuesAreClampedWithWarningsAndNaNOrInfinityIsNoNumber)
{
    const struct {
        const char* text;
        double minimum, maximum, expected;
        Ids warnings;
    } cases[] = {
        {"0.5", 0, 1, 0.5, {}},
        {" .25", 0, 1, 0.25, {}},
        {"1.5e2", 0, 1000, 150, {}},
        {"-5", 0, 1, 0, {10159}},
        {"2", 0, 1, 1, {10160}},
        {"", 0, 1, 0, {}},
        {"", 0.5, 1, 0.5, {10159}},
        {"0.5x", 0, 1, 0.5, {10156}},
        {"1,5", 0, 10, 1, {10156}},
        {"1e400", -DBL_MAX, DBL_MAX, DBL_MAX, {10160}},
        {"-1e400", -DBL_MAX, DBL_MAX, -DBL_MAX, {10159}},
        {"nan", -DBL_MAX, DBL_MAX, 0, {10156}},
        {"-NaN", -DBL_MAX, DBL_MAX, 0, {10156}},
        {"inf", -DBL_MAX, DBL_MAX, 0, {10156}},
        {"-Infinity", -DBL_MAX, DBL_MAX, 0, {10156}},
        {"garbage", -DBL_MAX, DBL_MAX, 0, {10156}},
        {"nan", 1, 2, 1, {10156, 10159}},
    };
    for (const auto& c : cases) {
        SOpenValue v(c.text);
        EXPECT_EQ(v.handler.GetDoubleValue(c.minimum, c.maximum), c.expected) << c.text;
        EXPECT_EQ(WarningIds(v.errors), c.warnings) << c.text;
    }
}

// The argument order differs: 10156 takes the left-over text before the element name, while 10158
// and 10159 take the name, the value and the limit.
TEST(XmlDocumentHandler, ValueWarningsNameTheElementAndTheValues)
{
    SOpenValue v("12abc");
    v.handler.GetIntValue(0, 10);
    ASSERT_EQ(v.errors.GetWarningCount(), 2u);
    EXPECT_EQ(std::string(v.errors.GetWarningText(0)), CMessageText(10156, "abc", "value").GetString());
    EXPECT_EQ(std::string(v.errors.GetWarningText(1)), CMessageText(10158, "value", 12, 10).GetString());
    // Equality alone would also hold if the message pattern left the name out, so the name is
    // looked for in the text too.
    EXPECT_NE(std::string(v.errors.GetWarningText(1)).find("value"), std::string::npos);

    SOpenValue d("-5");
    EXPECT_EQ(d.handler.GetDoubleValue(0, 1), 0);
    EXPECT_EQ(std::string(d.errors.GetWarningText(0)), CMessageText(10159, "value", -5.0, 0.0).GetString());
}

TEST(XmlDocumentHandler, ReadsAndPrintsRealsInTheCLocaleWhateverTheProcessLocale)
{
    const Testing::CCommaNumberLocale commaLocale;
    // Under a locale with a decimal point the rest would pass without proving anything.
    if (!commaLocale.IsInForce())
        GTEST_SKIP() << "no locale with a decimal comma can be made here (package locales)";
    ASSERT_EQ(std::strtod("0,5", nullptr), 0.5); // the comma locale is in force

    SOpenValue point("0.5");
    EXPECT_EQ(point.handler.GetDoubleValue(0, 1), 0.5);
    EXPECT_FALSE(point.errors.HasWarnings());
    // Although strtod accepts "0,5" here, the handler must stop at the comma, read 0 and report
    // the rest.
    SOpenValue comma("0,5");
    EXPECT_EQ(comma.handler.GetDoubleValue(0, 1), 0);
    EXPECT_EQ(WarningIds(comma.errors), Ids{10156});

    // Message texts print numbers the same way.
    std::string text;
    const CMessageArg half[] = {0.5};
    // The same argument is printed twice, with a printf-style format and with the default one;
    // both must use the point.
    FormatMessagePattern(text, "%1!.1f! %1", half);
    EXPECT_EQ(text, "0.5 0.5");
}

// LF becomes CR LF, an existing CR LF is not doubled and a lone CR stays. The rule must hold
// across calls: "\r" and "\n" arriving as separate pieces still give one CR LF. The last case
// splits a three-byte character between two pieces, which must join up again.
TEST(XmlDocumentHandler, GetTextGivesLineBreaksAsCarriageReturnLineFeed)
{
    const struct {
        std::vector<std::string> pieces;
        const char* text;
    } cases[] = {
        {{"a\nb"}, "a\r\nb"},
        {{"\n"}, "\r\n"},
        {{"a\r\nb"}, "a\r\nb"},
        {{"a\r"}, "a\r"},
        {{"a\n\nb"}, "a\r\n\r\nb"},
        {{"a", "\n", "b", "\r", "\n"}, "a\r\nb\r\n"},
        {{"Z\xC3\xBCrich ", "\xE2\x82", "\xAC"}, "Z\xC3\xBCrich \xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        CError errors;
        CXMLDocumentHandler handler(errors);
        handler.startElement("t", nullptr);
        handler.BeginElement("t");
        for (const auto& piece : c.pieces) handler.characters(piece);
        EXPECT_STREQ(handler.GetText(), c.text) << c.pieces.front();
    }
}

TEST(XmlDocumentHandler, TextAfterAChildBelongsToTheParent)
{
    CError errors;
    CTextCollector handler(errors);
    Parse("<root>x<a>1<b/>2</a>y<c>3</c>\nz</root>", handler);
    using Texts = std::vector<std::pair<std::string, std::string>>;
    // Entries come in the order the elements end, so root is last. The text on both sides of the
    // child b is joined to "12" in a.
    EXPECT_EQ(handler.texts, (Texts{{"b", ""}, {"a", "12"}, {"c", "3"}, {"root", "xy\r\nz"}}));
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_EQ(handler.GetDepth(), -1);
}

TEST(XmlDocumentHandler, NestingDeeperThanTenLevelsThrows)
{
    // The root counts as the first level, so nested(10) holds nine e elements.
    const auto nested = [](int levels) {
        std::string document = "<root>";
        for (int i = 1; i < levels; ++i) document += "<e>";
        for (int i = 1; i < levels; ++i) document += "</e>";
        return document + "</root>";
    };
    {
        CError errors;
        CTextCollector handler(errors);
        EXPECT_NO_THROW(Parse(nested(10), handler));
        EXPECT_FALSE(errors.HasErrors());
        EXPECT_EQ(handler.texts.size(), 10u);
    }
    CError errors;
    CTextCollector handler(errors);
    try {
        Parse(nested(11), handler);
        FAIL() << "no exception";
    } catch (const ParseException& e) {
        std::string text;
        ASSERT_TRUE(LoadMessage(text, 10172));
        EXPECT_EQ(e.getMessage(), text);
        EXPECT_EQ(e.getLineNumber(), -1);
        EXPECT_EQ(e.getColumnNumber(), -1);
    }
    // The eleventh start tag throws before any end tag is reached, hence no texts.
    EXPECT_TRUE(handler.texts.empty());
    EXPECT_EQ(handler.GetDepth(), CXMLDocumentHandler::kMaxDepth);
    EXPECT_STREQ(handler.GetText(), "");
}

TEST(XmlDocumentHandler, WrongRootThrowsOutOfTheParse)
{
    CError errors;
    CTextCollector handler(errors);
    EXPECT_THROW(Parse("<lens><name>x</name></lens>", handler), ParseException);
    EXPECT_TRUE(handler.texts.empty());
}

TEST(XmlDocumentHandler, ParserErrorsBecomeNumberedMessagesWithTextLineAndColumn)
{
    CError errors;
    CTextCollector handler(errors);
    Parse("<root>\n<a>1</a>\n<b>&bad;</b>\n</root>", handler);
    ASSERT_EQ(errors.GetErrorCount(), 1u);
    EXPECT_EQ(errors.GetErrorId(), 10162);
    EXPECT_EQ(std::string(errors.GetErrorText(0)), CMessageText(10162, "undefined entity", 3, 3).GetString());

    // The document above reaches only the fatal error, so the other two callbacks are called by
    // hand; error shares the number 10162 with fatal errors.
    handler.warning(ParseException("odd", "", "", 4, 2));
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningIdAt(0), 10161);
    EXPECT_EQ(std::string(errors.GetWarningText(0)), CMessageText(10161, "odd", 4, 2).GetString());
    handler.error(ParseException("bad", "", "", 5, 1));
    EXPECT_EQ(errors.GetErrorIdAt(1), 10162);
}
