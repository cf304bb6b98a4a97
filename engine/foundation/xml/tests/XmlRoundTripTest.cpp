// What the XML element writers write, the document handler reads back unchanged.
#include "engine/foundation/xml/ExpatParser.h"
#include "engine/foundation/xml/XmlDocumentHandler.h"
#include "engine/foundation/xml/XmlElementWriters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

// Reads <t> elements as texts, <i> as integers and <d> as reals, in document order.
class CValueCollector : public CXMLDocumentHandler {
public:
    explicit CValueCollector(CError& errors) : CXMLDocumentHandler(errors) {}
    std::vector<std::string> texts;
    std::vector<int32_t> ints;
    std::vector<double> reals;

    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override
    {
        CXMLDocumentHandler::startElement(name, attributes);
        // A string literal lives as long as the program, so the pointer given to BeginElement
        // cannot dangle. The root gets null, as no value is read from it.
        BeginElement(name == "t" ? "t" : name == "i" ? "i" : name == "d" ? "d" : nullptr);
    }
    void endElement(const std::string& name) override
    {
        // Values are read before the base ends the element. The number limits span the whole type,
        // so a clamping warning would mean that the value changed on the way.
        if (name == "t") texts.emplace_back(GetText());
        if (name == "i") ints.push_back(GetIntValue(INT32_MIN, INT32_MAX));
        if (name == "d") reals.push_back(GetDoubleValue(-DBL_MAX, DBL_MAX));
        CXMLDocumentHandler::endElement(name);
    }
};

void Read(const std::string& document, CValueCollector& handler)
{
    std::istringstream stream(document);
    SAX::basic_InputSource<char> source(stream);
    expat parser;
    parser.setDocumentHandler(handler);
    parser.setErrorHandler(handler);
    parser.parse(source);
}

} // namespace

// Texts come back unchanged provided that their line breaks are CR LF: CR is written as a
// reference, so the reader cannot drop it, and GetText adds no second CR before the LF.
TEST(XmlRoundTrip, TextsWrittenAsLatin1ReadBackAsTheSameUtf8)
{
    const std::vector<std::string> texts = {
        "plain",
        "Z\xC3\xBCrich caf\xC3\xA9 \xC2\xA9",              // Latin-1 characters, written as bytes
        "5 \xE2\x82\xAC \xCE\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", // beyond Latin-1: character references
        "a & b < c > d \"e\" 'f'",
        "x]]>y & z ]]> \xE2\x82\xAC",
        "line 1\r\nline 2\r\n",
        "\ttab\r\n\r\n  indented",
        std::string(70000, 'x') + "\r\n" + "\xE2\x82\xAC",
    };
    std::ostringstream file;
    // The encoding must be declared: without it the parser would take the document as UTF-8, in
    // which a lone byte FC is invalid.
    file << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<root>\r\n";
    for (const auto& text : texts) WriteXmlElement(file, "t", text.c_str(), "\t", "\r\n");
    WriteXmlIntElementAlways(file, "i", INT32_MIN, "\t", "\r\n");
    WriteXmlIntElement(file, "i", -1200, "\t", "\r\n");
    // The largest unsigned value that GetIntValue can return unclamped.
    WriteXmlUnsignedElement(file, "i", 2147483647u, "\t", "\r\n");
    // 17 significant digits identify a double exactly: -0.1 is written as -0.10000000000000001 and
    // reads back as the same value, which the exact comparison below needs.
    file.precision(17);
    WriteXmlDoubleElementAlways(file, "d", -0.1, "\t", "\r\n");
    WriteXmlDoubleElement(file, "d", 1.5e300, "\t", "\r\n");
    file << "</root>\r\n";

    CError errors;
    CValueCollector handler(errors);
    Read(file.str(), handler);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_FALSE(errors.HasWarnings()) << errors.GetWarningText();
    EXPECT_EQ(handler.texts, texts);
    EXPECT_EQ(handler.ints, (std::vector<int32_t>{INT32_MIN, -1200, 2147483647}));
    EXPECT_EQ(handler.reals, (std::vector<double>{-0.1, 1.5e300}));
}

// A lone LF is not preserved: it is written as it stands inside CDATA, and GetText puts a CR
// before it when reading.
TEST(XmlRoundTrip, BareLineFeedsComeBackAsCarriageReturnLineFeed)
{
    std::ostringstream file;
    file << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root>\n";
    WriteXmlElement(file, "t", "one\ntwo", "", "\n");
    file << "</root>\n";
    CError errors;
    CValueCollector handler(errors);
    Read(file.str(), handler);
    EXPECT_EQ(handler.texts, std::vector<std::string>{"one\r\ntwo"});
}
