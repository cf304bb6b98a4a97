// Base of the program's SAX document handlers.
//
// Keeps, for each nesting depth 0 to 9, the open element's name (as the derived handler gave it)
// and its UTF-8 text; an element at depth 10 (the 11th level) throws SAX::basic_SAXParseException
// with the text of message 10172 and line and column -1. Parse errors reported by the parser
// become messages of the caller's error report: warning 10161, error 10162 (text, line, column).
//
// Derived handlers call startElement first in their own startElement and then BeginElement with
// their constant name for the element (null when they do not know it); they read its value
// before calling endElement. The value readers never fail: malformed or out-of-range text adds a
// warning naming the element and gives a clamped value. Numbers are read in the "C" locale,
// whatever the process locale is; NaN and infinities are not numbers.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/xml/SaxInterfaces.h"

#include <cstdint>
#include <istream>
#include <string>

namespace Vantor {

class CXMLDocumentHandler : public SAX::basic_HandlerBase<char> {
public:
    static constexpr int32_t kMaxDepth = 10;

    // The report receives the handler's messages and must outlive it.
    explicit CXMLDocumentHandler(CError& errors);
    ~CXMLDocumentHandler() override;
    CXMLDocumentHandler(const CXMLDocumentHandler&) = delete;
    CXMLDocumentHandler& operator=(const CXMLDocumentHandler&) = delete;

    void setDocumentLocator(SAX::basic_Locator<char>& locator) override;
    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override;
    void endElement(const std::string& name) override;
    // Appends to the open element's text; text after a child's end belongs to the parent again.
    void characters(const std::string& text) override;

    void warning(const SAX::basic_SAXParseException<char>& exception) override;
    void error(const SAX::basic_SAXParseException<char>& exception) override;
    void fatalError(const SAX::basic_SAXParseException<char>& exception) override;

    // Names the element just started (the pointer is kept, not copied) and clears its text.
    void BeginElement(const char* name);

    // The open element's text with a CR before every LF that has none, so that a text's line
    // breaks come back as CR LF and a CR LF written by the program comes back as it was. Valid
    // until the next call at the same depth; "" outside the elements.
    const char* GetText();

    // The text as a decimal integer. Characters after the number add warning 10156 (the rest, the
    // element); a value below the minimum adds 10157 (element, value, minimum) and gives the
    // minimum; above the maximum 10158 (element, value, maximum) and the maximum. A text without a
    // number reads as 0.
    int32_t GetIntValue(int32_t minimum, int32_t maximum);
    // The same for a real, with warnings 10156, 10159 and 10160.
    double GetDoubleValue(double minimum, double maximum);

    // -1 outside the root element, 0 inside it.
    int32_t GetDepth() const { return m_depth; }
    // The name BeginElement gave the open element; null when none.
    const char* GetElementName() const;
    CError& GetErrors() const { return *m_errors; }

private:
    bool IsOpen() const { return m_depth >= 0 && m_depth < kMaxDepth; }

    std::string m_texts[kMaxDepth];
    std::string m_convertedTexts[kMaxDepth];
    const char* m_names[kMaxDepth] = {};
    int32_t m_depth = -1;
    CError* m_errors;
};

// Parses the document in the stream with expat, the handler taking both the document and the
// error events. A parse that stops with an exception (malformed XML, a handler's own stop) reports
// it through the handler's error() (error 10162 with text, line and column) and gives false.
bool ParseXmlDocument(std::istream& stream, CXMLDocumentHandler& handler);

} // namespace Vantor
