// The SAX handler that fills a lens from a lens document.
//
// Depth 0 must be vantorLens, else the parse stops with a parse exception holding message 10171.
// Depth 1: the lens elements are applied at their end tags with the XML layer's range-checked
// readers; userCustomTags and everything inside it are skipped without a word; any other element,
// and anything deeper, adds warning 10154 (element, lens name) and is not applied.
#pragma once

#include "engine/foundation/xml/XmlDocumentHandler.h"

#include <cstddef>
#include <string>

namespace Vantor {

class CLens;

class LensDocumentHandler : public CXMLDocumentHandler {
public:
    // The lens and the report must outlive the handler; name stands for the lens in messages.
    LensDocumentHandler(CLens& lens, std::string name, CError& errors);

    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override;
    void endElement(const std::string& name) override;

private:
    void Apply(const char* element);

    CLens& m_lens;
    std::string m_name;
    // Open elements of the skipped userCustomTags element, itself included; 0 when not skipping.
    size_t m_skipDepth = 0;
};

} // namespace Vantor
