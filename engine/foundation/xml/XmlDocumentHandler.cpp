/*
 * Tracks the open elements of an XML document in arrays indexed by nesting depth, and turns their
 * text into strings and range-checked numbers. Parser events drive it: a start raises the depth,
 * character data joins the slot at that depth, an end lowers it. BeginElement must run between the
 * start and the first text, because it names and empties the slot the value readers use.
 * ParseXmlDocument connects a handler to a parser for one document.
 */
#include "engine/foundation/xml/XmlDocumentHandler.h"

#include "engine/foundation/ClassicLocale.h"
#include "engine/foundation/xml/ExpatParser.h"

#include "engine/foundation/Messages.h"
#include "engine/foundation/TextConversion.h"

#include <stdlib.h>

#include <new>

namespace Vantor {

namespace {

constexpr int32_t kRestAfterNumber = 10156;
constexpr int32_t kIntBelowMinimum = 10157;
constexpr int32_t kIntAboveMaximum = 10158;
constexpr int32_t kRealBelowMinimum = 10159;
constexpr int32_t kRealAboveMaximum = 10160;
constexpr int32_t kXmlWarning = 10161;
constexpr int32_t kXmlError = 10162;
constexpr int32_t kNestedTooDeeply = 10172;

// Matches the blanks strtod_l skips in the "C" locale, so StartsLikeNumber tests the character
// where the conversion will begin.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the text, after blanks and a sign, begins like a decimal number, so that "nan",
// "inf" and "infinity" are not taken as numbers.
bool StartsLikeNumber(const char* text)
{
    while (IsSpace(*text)) ++text;
    if (*text == '+' || *text == '-') ++text;
    return IsDigit(*text) || (*text == '.' && IsDigit(text[1]));
}

} // namespace

CXMLDocumentHandler::CXMLDocumentHandler(CError& errors) : m_errors(&errors) {}

CXMLDocumentHandler::~CXMLDocumentHandler() = default;

void CXMLDocumentHandler::setDocumentLocator(SAX::basic_Locator<char>&) {}

void CXMLDocumentHandler::startElement(const std::string&, SAX::basic_AttributeList<char>*)
{
    // Raised before the test, so the 11th nested start moves the depth from 9 to 10 and throws. It
    // stays at 10, where IsOpen is false and no array is indexed.
    ++m_depth;
    if (m_depth >= kMaxDepth) {
        std::string text;
        LoadMessage(text, kNestedTooDeeply);
        throw SAX::basic_SAXParseException<char>(text, std::string(), std::string(), -1, -1);
    }
}

void CXMLDocumentHandler::endElement(const std::string&)
{
    if (m_depth >= 0) --m_depth;
}

void CXMLDocumentHandler::characters(const std::string& text)
{
    if (IsOpen()) m_texts[m_depth] += text;
}

void CXMLDocumentHandler::warning(const SAX::basic_SAXParseException<char>& exception)
{
    m_errors->AddWarningFormatted(kXmlWarning, exception.getMessage(), exception.getLineNumber(),
                                  exception.getColumnNumber());
}

void CXMLDocumentHandler::error(const SAX::basic_SAXParseException<char>& exception)
{
    m_errors->AddErrorFormatted(kXmlError, exception.getMessage(), exception.getLineNumber(),
                                exception.getColumnNumber());
}

void CXMLDocumentHandler::fatalError(const SAX::basic_SAXParseException<char>& exception)
{
    error(exception);
}

void CXMLDocumentHandler::BeginElement(const char* name)
{
    if (!IsOpen()) return;
    m_names[m_depth] = name;
    // Siblings share one slot, so without this the previous element's text would precede the new
    // one.
    m_texts[m_depth].clear();
}

const char* CXMLDocumentHandler::GetElementName() const
{
    return IsOpen() ? m_names[m_depth] : nullptr;
}

const char* CXMLDocumentHandler::GetText()
{
    if (!IsOpen()) return "";
    const std::string text = Utf8ToAnsi(m_texts[m_depth]);
    std::string& out = m_convertedTexts[m_depth];
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Testing i == 0 first guards text[i - 1].
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out.c_str();
}

int32_t CXMLDocumentHandler::GetIntValue(int32_t minimum, int32_t maximum)
{
    const char* text = GetText();
    char* rest = nullptr;
    // The 64-bit result, saturated on overflow, is range-checked before narrowing: "3000000000"
    // with a maximum of 100 gives 100. "12 " reads as 12 but warns about the trailing blank; an
    // empty text gives 0 without that warning and is still held to the range.
    const long long value = strtoll_l(text, &rest, 10, ClassicLocale());
    const char* name = GetElementName();
    if (*rest) m_errors->AddWarningFormatted(kRestAfterNumber, rest, name);
    if (value < minimum) {
        m_errors->AddWarningFormatted(kIntBelowMinimum, name, value, minimum);
        return minimum;
    }
    if (value > maximum) {
        m_errors->AddWarningFormatted(kIntAboveMaximum, name, value, maximum);
        return maximum;
    }
    return static_cast<int32_t>(value);
}

double CXMLDocumentHandler::GetDoubleValue(double minimum, double maximum)
{
    const char* text = GetText();
    const char* rest = text;
    double value = 0;
    // Text failing this test keeps value 0 and is reported whole as the rest. A NaN must not get
    // through, since both range comparisons would be false for it.
    if (StartsLikeNumber(text)) {
        char* end = nullptr;
        value = strtod_l(text, &end, ClassicLocale());
        rest = end;
    }
    const char* name = GetElementName();
    if (*rest) m_errors->AddWarningFormatted(kRestAfterNumber, rest, name);
    if (value < minimum) {
        m_errors->AddWarningFormatted(kRealBelowMinimum, name, value, minimum);
        return minimum;
    }
    if (value > maximum) {
        m_errors->AddWarningFormatted(kRealAboveMaximum, name, value, maximum);
        return maximum;
    }
    return value;
}

bool ParseXmlDocument(std::istream& stream, CXMLDocumentHandler& handler)
{
    SAX::basic_InputSource<char> source(stream);
    expat parser;
    parser.setDocumentHandler(handler);
    parser.setErrorHandler(handler);
    // Other exception types pass to the caller. After an abort the handler keeps the depth it had
    // reached, so it does not start another document at -1.
    try {
        parser.parse(source);
    } catch (const SAX::basic_SAXParseException<char>& exception) {
        handler.error(exception);
        return false;
    }
    return true;
}

} // namespace Vantor
