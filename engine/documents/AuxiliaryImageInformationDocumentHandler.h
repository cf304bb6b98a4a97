// The SAX handler that reads an auxiliary image information document into its eight corner
// values (file order: y grows upward) and its projection kind.
//
// Level 1 must be auxiliaryImageInformation, else the parse stops with a parse exception holding
// message 10171. Level 2: the first position element sets the kind (1 or 4), a further one adds
// error 10588; userCustomTags and everything inside it are skipped, to any depth; anything else
// adds warning 10589. Level 3: the value elements are read as reals (a later one overwrites an
// earlier value); other names, and anything deeper, add warning 10589. Values never given stay NaN.
#pragma once

#include "engine/foundation/xml/XmlDocumentHandler.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace Vantor {

class AuxiliaryImageInformationDocumentHandler : public CXMLDocumentHandler {
public:
    // Indexes of the corner values, in the order of the eight-corner form.
    enum ECornerValue : size_t {
        kBottomLeftX, kBottomLeftY, kBottomRightX, kBottomRightY,
        kTopLeftX, kTopLeftY, kTopRightX, kTopRightY,
        kCornerValueCount
    };
    using CCornerValues = std::array<double, kCornerValueCount>;

    // name stands for the document in messages; the report must outlive the handler.
    AuxiliaryImageInformationDocumentHandler(std::string name, CError& errors);

    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override;
    void endElement(const std::string& name) override;

    const CCornerValues& GetCornerValues() const { return m_values; }
    // 0 until a position element was read.
    int32_t GetProjectionKind() const { return m_kind; }

private:
    void StartPositionElement(const std::string& name, int32_t kind);

    std::string m_name;
    CCornerValues m_values;
    int32_t m_kind = 0;
    bool m_positionSeen = false;
    // Open elements of the skipped userCustomTags element, itself included; 0 when not skipping.
    size_t m_skipDepth = 0;
};

} // namespace Vantor
