/*
 * Turns the parser's start and end events into corner values and a projection kind. A start event
 * checks the element's name against its nesting level and hands the base class a constant name
 * pointer, or null for an unknown element. The matching end event uses that pointer to find which
 * corner values the element's text belongs to. While userCustomTags is open, a counter keeps the
 * events inside it from the base class, so the base sees balanced starts and ends. The results are
 * complete only once the parse has succeeded.
 */
#include "engine/documents/AuxiliaryImageInformationDocumentHandler.h"

#include "engine/foundation/Messages.h"
#include "engine/project/AuxiliaryImageInformation.h"

#include <cfloat>
#include <utility>

namespace Vantor {

namespace {

constexpr int32_t kWrongRootElement = 10171;
constexpr int32_t kSecondPosition = 10588;
constexpr int32_t kUnknownElement = 10589;

constexpr const char* kRootElement = "auxiliaryImageInformation";
constexpr const char* kEquirectangularElement = "equirectangularPosition";
constexpr const char* kVerticalEquirectangularElement = "verticalEquirectangularPosition";
constexpr const char* kUserCustomTagsElement = "userCustomTags";

using Handler = AuxiliaryImageInformationDocumentHandler;
// One past the last corner index, so it can never be mistaken for a real one.
constexpr size_t kNone = Handler::kCornerValueCount;

// A value element and the corner values it sets: one each in the eight-corner form, two in the
// rectangle form.
struct SValueElement {
    const char* name;
    size_t first;
    size_t second;
};

// The rectangle form fills all eight values from four elements: "left" sets the x of both left
// corners, "top" the y of both top corners.
constexpr SValueElement kValueElements[] = {
    {"bottomLeftX", Handler::kBottomLeftX, kNone},   {"bottomLeftY", Handler::kBottomLeftY, kNone},
    {"bottomRightX", Handler::kBottomRightX, kNone}, {"bottomRightY", Handler::kBottomRightY, kNone},
    {"topLeftX", Handler::kTopLeftX, kNone},         {"topLeftY", Handler::kTopLeftY, kNone},
    {"topRightX", Handler::kTopRightX, kNone},       {"topRightY", Handler::kTopRightY, kNone},
    {"left", Handler::kBottomLeftX, Handler::kTopLeftX},
    {"bottom", Handler::kBottomLeftY, Handler::kBottomRightY},
    {"right", Handler::kBottomRightX, Handler::kTopRightX},
    {"top", Handler::kTopLeftY, Handler::kTopRightY},
};

const SValueElement* FindValueElement(const std::string& name)
{
    for (const auto& element : kValueElements)
        if (name == element.name) return &element;
    return nullptr;
}

// BeginElement keeps the name pointer, so the table entry itself identifies the open element.
const SValueElement* FindOpenValueElement(const char* keptName)
{
    // Compares addresses, not text. The null kept for an unknown element matches no entry, so its
    // text is ignored.
    for (const auto& element : kValueElements)
        if (keptName == element.name) return &element;
    return nullptr;
}

} // namespace

AuxiliaryImageInformationDocumentHandler::AuxiliaryImageInformationDocumentHandler(std::string name, CError& errors)
    : CXMLDocumentHandler(errors), m_name(std::move(name))
{
    // Zero is a valid coordinate, so NaN is what marks a value as missing.
    m_values.fill(std::numeric_limits<double>::quiet_NaN());
}

void AuxiliaryImageInformationDocumentHandler::startElement(const std::string& name,
                                                           SAX::basic_AttributeList<char>* attributes)
{
    // Inside userCustomTags nothing is looked at, not even the nesting limit of the base.
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    CXMLDocumentHandler::startElement(name, attributes);
    // The depth is 0 at the root, so adding 1 numbers the levels from 1. endElement uses the same
    // sum.
    const int32_t level = GetDepth() + 1;

    if (level == 1) {
        if (name != kRootElement) {
            std::string text;
            LoadMessage(text, kWrongRootElement);
            throw SAX::basic_SAXParseException<char>(text, std::string(), std::string(), -1, -1);
        }
        BeginElement(kRootElement);
        return;
    }

    if (level == 2) {
        if (name == kEquirectangularElement) {
            StartPositionElement(name, kAuxiliaryProjectionEquirectangular);
            BeginElement(kEquirectangularElement);
        } else if (name == kVerticalEquirectangularElement) {
            StartPositionElement(name, kAuxiliaryProjectionVerticalEquirectangular);
            BeginElement(kVerticalEquirectangularElement);
        } else if (name == kUserCustomTagsElement) {
            // The base has already seen this start, so the count begins at 1 for the element
            // itself. A child raises it to 2 and its end lowers it to 1. The end of userCustomTags
            // then finds 1, resets it to 0 and goes on to the base.
            m_skipDepth = 1;
            BeginElement(kUserCustomTagsElement);
        } else {
            GetErrors().AddWarningFormatted(kUnknownElement, name, m_name);
            BeginElement(nullptr);
        }
        return;
    }

    const SValueElement* element = level == 3 ? FindValueElement(name) : nullptr;
    if (!element) GetErrors().AddWarningFormatted(kUnknownElement, name, m_name);
    // The table's pointer is passed, not the characters of the name argument: it stays valid until
    // the end event and is what FindOpenValueElement compares.
    BeginElement(element ? element->name : nullptr);
}

void AuxiliaryImageInformationDocumentHandler::endElement(const std::string& name)
{
    if (m_skipDepth > 1) {
        --m_skipDepth;
        return;
    }
    m_skipDepth = 0;

    // This must come before the base call, while the element being ended is still the open one.
    if (GetDepth() + 1 == 3) {
        if (const SValueElement* element = FindOpenValueElement(GetElementName())) {
            // The limits span all finite doubles. The lower one is -DBL_MAX because DBL_MIN is the
            // smallest positive normal number, not the most negative.
            const double value = GetDoubleValue(-DBL_MAX, DBL_MAX);
            m_values[element->first] = value;
            if (element->second != kNone) m_values[element->second] = value;
        }
    }
    CXMLDocumentHandler::endElement(name);
}

void AuxiliaryImageInformationDocumentHandler::StartPositionElement(const std::string& name, int32_t kind)
{
    // A separate flag, not the kind, records that a position was seen. The first kind stays in
    // force and the parse continues.
    if (m_positionSeen) {
        GetErrors().AddErrorFormatted(kSecondPosition, name, m_name);
        return;
    }
    m_positionSeen = true;
    m_kind = kind;
}

} // namespace Vantor
