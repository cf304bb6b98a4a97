/*
 * Runs small documents through the expat parser and compares the exact sequence of events a
 * handler receives. CRecorder turns the callbacks into strings, so one vector comparison checks
 * content and order together, and Parse connects it to a fresh parser over an in-memory stream.
 * Two ways of failing are kept apart: an error in the document goes to the error handler and is
 * followed by endDocument, while an exception thrown by a handler leaves the parse with no further
 * event.
 */
#include "engine/foundation/xml/ExpatParser.h"
#include "engine/foundation/xml/SaxAttributeList.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ParseException = SAX::basic_SAXParseException<char>;

// Records every event as one line; character data is joined until the next other event.
class CRecorder : public SAX::basic_HandlerBase<char> {
public:
    std::vector<std::string> events;
    std::vector<ParseException> fatalErrors;
    std::string throwAtStartOf; // startElement of this name throws

    void startDocument() override { Add("startDocument"); }
    void endDocument() override { Add("endDocument"); }
    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override
    {
        // Thrown before Add, so the refused element leaves no entry in events.
        if (name == throwAtStartOf) throw ParseException("wrong root element " + name, "", "", -1, -1);
        std::string event = "start " + name;
        // The parser passes a null list for an element without attributes; the marker keeps that
        // apart from an empty list.
        if (!attributes) {
            event += " (no list)";
        } else {
            for (int i = 0; i < attributes->getLength(); ++i)
                event += " " + attributes->getName(i) + "=" + attributes->getValue(i) + " type'" +
                         attributes->getType(i) + "'";
        }
        Add(event);
    }
    void endElement(const std::string& name) override { Add("end " + name); }
    void characters(const std::string& text) override
    {
        // Text may arrive in several pieces, for instance around an entity, so only the first
        // piece opens an entry and the expectations do not depend on where the splits fall.
        if (!m_inText) events.emplace_back("text ");
        m_inText = true;
        events.back() += text;
    }
    void fatalError(const ParseException& exception) override
    {
        Add("fatalError");
        fatalErrors.push_back(exception);
    }

private:
    void Add(std::string event)
    {
        m_inText = false;
        events.push_back(std::move(event));
    }
    bool m_inText = false;
};

void Parse(const std::string& document, CRecorder& recorder, bool setErrorHandler = true)
{
    std::istringstream stream(document);
    SAX::basic_InputSource<char> source(stream);
    expat parser;
    parser.setDocumentHandler(recorder);
    if (setErrorHandler) parser.setErrorHandler(recorder);
    parser.parse(source);
}

using Events = std::vector<std::string>;

} // namespace

// The comment, the processing instruction and the white space outside the root give no event, and
// the undeclared attributes have an empty type. The entities in the last text arrive already
// resolved.
TEST(ExpatParser, ReportsElementsAttributesAndTextsInDocumentOrder)
{
    CRecorder r;
    Parse("<?xml version=\"1.0\"?>\n<!-- note -->\n<root a=\"1\" b=\"x &amp; y\">one<empty/>"
          "<?pi data?>two &lt;3&gt;</root>\n",
          r);
    EXPECT_EQ(r.events, (Events{"startDocument", "start root a=1 type'' b=x & y type''", "text one",
                                "start empty (no list)", "end empty", "text two <3>", "end root",
                                "endDocument"}));
}

// A lookup by name is case-sensitive and finds the first of two equal names; the second is reached
// by its index. Index 3 is the first past the end of the three entries.
TEST(ExpatParser, AttributeListLookupsMissWithAnEmptyString)
{
    SAX::basic_AttributeListImpl<char> list;
    list.addAttribute("name", "CDATA", "first");
    list.addAttribute("other", "", "2");
    list.addAttribute("name", "", "second");
    EXPECT_EQ(list.getLength(), 3);
    EXPECT_EQ(list.getValue("name"), "first");
    EXPECT_EQ(list.getType("name"), "CDATA");
    EXPECT_EQ(list.getValue(2), "second");
    EXPECT_EQ(list.getValue("Name"), "");
    EXPECT_EQ(list.getValue("missing"), "");
    EXPECT_EQ(list.getType("missing"), "");
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(list.getName(index), "") << index;
        EXPECT_EQ(list.getType(index), "") << index;
        EXPECT_EQ(list.getValue(index), "") << index;
    }
}

TEST(ExpatParser, KeepsLineBreaksInTextsAndParsesLinesOfAnyLength)
{
    // 100 kB on one line of three-byte characters, so that blocks end inside a character.
    std::string longLine;
    while (longLine.size() < 100000) longLine += "\xE2\x82\xAC";
    CRecorder r;
    // The long line is 33334 characters or 100002 bytes. XML line-end rules turn both CR LF and a
    // lone CR into LF before the handler sees them.
    Parse("<root>\n<a>line 1\nline 2\r\nline 3\rend</a>\n<b>" + longLine + "</b>\n<c/></root>", r);
    EXPECT_EQ(r.events, (Events{"startDocument", "start root (no list)", "text \n", "start a (no list)",
                                "text line 1\nline 2\nline 3\nend", "end a", "text \n", "start b (no list)",
                                "text " + longLine, "end b", "text \n", "start c (no list)", "end c", "end root",
                                "endDocument"}));
    EXPECT_TRUE(r.fatalErrors.empty());
}

// The elements still open, b and root, get no end event: after the error only endDocument follows.
TEST(ExpatParser, ParseErrorReportsItsLineThenEndsTheDocument)
{
    CRecorder r;
    Parse("<root>\n  <a>1</a>\n  <b>2</c>\n  <d/>\n</root>\n", r);
    EXPECT_EQ(r.events, (Events{"startDocument", "start root (no list)", "text \n  ", "start a (no list)",
                                "text 1", "end a", "text \n  ", "start b (no list)", "text 2", "fatalError",
                                "endDocument"}));
    ASSERT_EQ(r.fatalErrors.size(), 1u);
    EXPECT_STREQ(r.fatalErrors[0].what(), "mismatched tag");
    // Lines count from 1 but columns from 0: in "  <b>2</c>" the c of the end tag is the ninth
    // character, so column 8.
    EXPECT_EQ(r.fatalErrors[0].getLineNumber(), 3);
    EXPECT_EQ(r.fatalErrors[0].getColumnNumber(), 8); // at the name of the end tag
}

TEST(ExpatParser, EmptyOrCutDocumentsAreParseErrors)
{
    const struct {
        const char* document;
        const char* error;
    } cases[] = {
        {"", "no element found"},
        {"<root><a>1</a>", "no element found"},
        {"<root/><second/>", "junk after document element"},
    };
    for (const auto& c : cases) {
        CRecorder r;
        Parse(c.document, r);
        ASSERT_EQ(r.fatalErrors.size(), 1u) << c.document;
        EXPECT_STREQ(r.fatalErrors[0].what(), c.error) << c.document;
        EXPECT_EQ(r.events.back(), "endDocument") << c.document;
    }
}

TEST(ExpatParser, EntityDeclarationsAreRefusedBeforeAnyExpansion)
{
    // Each level repeats the one before ten times: a billion characters from a few hundred bytes.
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Entity a is 10 characters, b 100, and so on up to i, the ninth level, with 10^9. Each entity
    // refers to the letter before its own, level - 1.
    for (char level = 'b'; level <= 'i'; ++level) {
        bomb += "<!ENTITY " + std::string(1, level) + " \"";
        for (int i = 0; i < 10; ++i) bomb += "&" + std::string(1, char(level - 1)) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<root>&i;</root>\n";
    for (const std::string& document :
         {bomb, std::string("<!DOCTYPE root [<!ENTITY e SYSTEM \"/etc/passwd\">]><root>&e;</root>")}) {
        CRecorder r;
        Parse(document, r);
        // No "start root" appears, so the parse stopped inside the document type, before the
        // reference in the root was reached.
        EXPECT_EQ(r.events, (Events{"startDocument", "fatalError", "endDocument"})) << document;
        ASSERT_EQ(r.fatalErrors.size(), 1u);
        EXPECT_STREQ(r.fatalErrors[0].what(), "the document declares entities, which are not accepted");
        EXPECT_EQ(r.fatalErrors[0].getLineNumber(), document == bomb ? 3 : 1);
    }

    // A document type without entities is still read.
    CRecorder plain;
    // XML predefines amp, so using it needs no declaration.
    Parse("<!DOCTYPE root [<!ELEMENT root ANY>]><root>&amp;</root>", plain);
    EXPECT_TRUE(plain.fatalErrors.empty());
    EXPECT_EQ(plain.events, (Events{"startDocument", "start root (no list)", "text &", "end root", "endDocument"}));
}

// Without a handler the mismatched end tag is neither thrown nor recorded, and endDocument still
// comes last. A caller that must know about errors has to set an error handler.
TEST(ExpatParser, ParseErrorIsIgnoredWithoutAnErrorHandler)
{
    CRecorder r;
    EXPECT_NO_THROW(Parse("<root><a></root>", r, false));
    EXPECT_EQ(r.events.back(), "endDocument");
    EXPECT_TRUE(r.fatalErrors.empty());
}

// Unlike a document error, a handler's own exception brings neither fatalError nor endDocument,
// and no end events for the elements left open.
TEST(ExpatParser, HandlerExceptionLeavesTheParseWithoutFurtherEvents)
{
    const struct {
        const char* name;
        Events events;
    } cases[] = {
        {"root", {"startDocument"}},
        {"inner", {"startDocument", "start root (no list)"}},
        // expat would still report the end of an empty element started when it was stopped
        {"after", {"startDocument", "start root (no list)", "start inner (no list)", "text text", "end inner"}},
    };
    for (const auto& c : cases) {
        CRecorder r;
        r.throwAtStartOf = c.name;
        try {
            Parse("<root><inner>text</inner><after/>tail</root>", r);
            ADD_FAILURE() << "no exception for " << c.name;
        } catch (const ParseException& e) {
            EXPECT_EQ(e.getMessage(), std::string("wrong root element ") + c.name);
            // The exception arrives as it was thrown: the parser does not put its own position in
            // place of the -1.
            EXPECT_EQ(e.getLineNumber(), -1);
        }
        EXPECT_EQ(r.events, c.events) << c.name;
    }
}

TEST(ExpatParser, ReadsALatin1FileAsUtf8)
{
    Testing::CTempFolder folder;
    const auto path = folder / "latin1.xml";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // it is read; binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                             "<root city=\"Z\xFCrich\">Caf\xE9 \xA9 \xFF</root>\n";
    // Each Latin-1 byte above 7F becomes two bytes of UTF-8, for example FC becomes C3 BC.
    const Events expected{"startDocument", "start root city=Z\xC3\xBCrich type''",
                          "text Caf\xC3\xA9 \xC2\xA9 \xC3\xBF", "end root", "endDocument"};

    CRecorder fromStream;
    std::ifstream stream(path, std::ios::binary);
    SAX::basic_InputSource<char> streamSource(stream);
    expat streamParser;
    streamParser.setDocumentHandler(fromStream);
    streamParser.parse(streamSource);
    EXPECT_EQ(fromStream.events, expected);

    CRecorder fromName;
    // Given a name instead of a stream, the parser opens the file itself and must deliver the same
    // events.
    SAX::basic_InputSource<char> nameSource(path.string());
    expat nameParser;
    nameParser.setDocumentHandler(fromName);
    nameParser.parse(nameSource);
    EXPECT_EQ(fromName.events, expected);
}

// Opening fails before the document begins, hence no startDocument and, unlike after a parse
// error, no endDocument.
TEST(ExpatParser, FileThatCannotBeOpenedIsReportedWithoutDocumentEvents)
{
    Testing::CTempFolder folder;
    const std::string path = (folder / "missing.xml").string();
    CRecorder r;
    SAX::basic_InputSource<char> source(path);
    expat parser;
    parser.setDocumentHandler(r);
    parser.setErrorHandler(r);
    parser.parse(source);
    EXPECT_EQ(r.events, Events{"fatalError"});
    ASSERT_EQ(r.fatalErrors.size(), 1u);
    EXPECT_NE(r.fatalErrors[0].getMessage().find(path), std::string::npos);
    EXPECT_EQ(r.fatalErrors[0].getSystemId(), path);
    EXPECT_EQ(r.fatalErrors[0].getLineNumber(), -1);
}
