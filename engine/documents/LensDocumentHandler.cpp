/*
 * Fills a lens from the SAX events of a lens document. A start tag is matched against a table of
 * known names, and the pointer found there is kept as the open element's name. At the end tag of a
 * depth 1 element, Apply reads the collected text through range-checked readers and sets the
 * matching lens property. Because values are applied in document order, an element can depend on
 * an earlier one. A skip counter takes over inside userCustomTags, so nothing there reaches the
 * base class or the lens.
 */
#include "engine/documents/LensDocumentHandler.h"

#include "engine/documents/LensFile.h"
#include "engine/foundation/Messages.h"
#include "engine/project/lens/Lens.h"

#include <climits>
#include <cstring>
#include <utility>

namespace Vantor {

namespace {

constexpr int32_t kWrongRootElement = 10171;

constexpr const char* kRootElement = "vantorLens";
constexpr const char* kUserCustomTagsElement = "userCustomTags";

// The elements of depth 1, kept by pointer as the open element's name.
constexpr const char* kLensElements[] = {
    "name", "description", "tilt", "roll", "K1", "K2", "K3", "distortionK1", "distortionK2", "distortionK3",
    "mfov", "type", "circleXCenter", "circleYCenter", "circleRadius", "verticalMisalignment",
    "horizontalMisalignment",
};

// The result points into the table and not into the parser's string, so it stays valid after the
// start tag event is over. Null means the name is unknown.
const char* FindLensElement(const std::string& name)
{
    for (const char* element : kLensElements)
        if (name == element) return element;
    return nullptr;
}

bool Is(const char* element, const char* name) { return std::strcmp(element, name) == 0; }

} // namespace

LensDocumentHandler::LensDocumentHandler(CLens& lens, std::string name, CError& errors)
    : CXMLDocumentHandler(errors), m_lens(lens), m_name(std::move(name))
{
}

void LensDocumentHandler::startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes)
{
    // Inside userCustomTags nothing is looked at, not even the nesting limit of the base.
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    CXMLDocumentHandler::startElement(name, attributes);
    const int32_t depth = GetDepth();

    if (depth == 0) {
        if (name != kRootElement) {
            std::string text;
            LoadMessage(text, kWrongRootElement);
            // The exception ends the parse; -1 stands in for the line and column, which are not
            // known here.
            throw SAX::basic_SAXParseException<char>(text, std::string(), std::string(), -1, -1);
        }
        BeginElement(kRootElement);
        return;
    }
    if (depth == 1 && name == kUserCustomTagsElement) {
        // The base has already counted this element, so its end tag must reach the base as well.
        // The counter runs 1, 2, 1, 0 over a userCustomTags element with one child.
        m_skipDepth = 1;
        BeginElement(kUserCustomTagsElement);
        return;
    }
    const char* element = depth == 1 ? FindLensElement(name) : nullptr;
    if (!element) GetErrors().AddWarningFormatted(kMessageUnknownLensElement, name, m_name);
    // An unknown element is still begun, with a null name, so that endElement applies nothing for
    // it.
    BeginElement(element);
}

void LensDocumentHandler::endElement(const std::string& name)
{
    // A count above 1 means the end tag belongs to something inside userCustomTags, whose start
    // tag the base never saw. At 1 it is userCustomTags itself, which goes on to the base.
    if (m_skipDepth > 1) {
        --m_skipDepth;
        return;
    }
    m_skipDepth = 0;
    // The value is applied before the base closes the element, while its depth and name can still
    // be asked for.
    if (GetDepth() == 1)
        if (const char* element = GetElementName(); element && element != kUserCustomTagsElement) Apply(element);
    CXMLDocumentHandler::endElement(name);
}

void LensDocumentHandler::Apply(const char* element)
{
    // K1 and distortionK1 set the same coefficient, the second in half units: 25 becomes 50, the
    // top of the K1 range. When a document holds both, the later one wins. The same goes for K2
    // and K3.
    CLensDistortion& distortion = m_lens.GetDistortion();
    CLensMisalignment& misalignment = m_lens.GetMisalignment();
    if (Is(element, "description")) m_lens.SetDescription(GetText());
    else if (Is(element, "tilt")) m_lens.SetTilt(GetDoubleValue(-75, 75));
    else if (Is(element, "roll")) m_lens.SetRoll(GetDoubleValue(-15, 15));
    else if (Is(element, "K1")) distortion.SetK1(GetIntValue(-50, 50));
    else if (Is(element, "K2")) distortion.SetK2(GetIntValue(-50, 50));
    else if (Is(element, "K3")) distortion.SetK3(GetIntValue(-50, 50));
    else if (Is(element, "distortionK1")) distortion.SetK1(2 * GetIntValue(-25, 25));
    else if (Is(element, "distortionK2")) distortion.SetK2(2 * GetIntValue(-25, 25));
    else if (Is(element, "distortionK3")) distortion.SetK3(2 * GetIntValue(-25, 25));
    // The range depends on the type read so far.
    else if (Is(element, "mfov")) m_lens.SetFieldOfView(GetDoubleValue(1, m_lens.GetMaxFieldOfView()));
    else if (Is(element, "type")) m_lens.SetType(static_cast<ELensType>(GetIntValue(INT_MIN, INT_MAX)));
    else if (Is(element, "circleXCenter")) m_lens.SetCircleXCenter(GetDoubleValue(0, 1));
    else if (Is(element, "circleYCenter")) m_lens.SetCircleYCenter(GetDoubleValue(0, 1));
    else if (Is(element, "circleRadius")) m_lens.SetClampedCircleRadius(GetDoubleValue(0, 0.5));
    else if (Is(element, "horizontalMisalignment")) misalignment.SetHorizontal(GetIntValue(-10, 10));
    else if (Is(element, "verticalMisalignment")) misalignment.SetVertical(GetIntValue(-10, 10));
    // name: the lens keeps the name it was looked up by; read without one, it takes this name.
    else if (Is(element, "name") && m_name.empty()) m_lens.SetName(GetText());
}

} // namespace Vantor
