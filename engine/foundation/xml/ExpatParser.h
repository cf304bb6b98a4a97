// The program's one SAX parser, over the expat library.
//
// A parser reads one document: make it, give it its handlers, parse once, destroy it. The bytes
// of the source are fed to expat in blocks, so line breaks inside texts and lines of any length
// reach the handlers intact, and line numbers are those of the input. The document's own
// declaration decides its encoding; handlers always receive UTF-8. Only element starts, element
// ends and character data are reported (no comments, processing instructions or locator).
//
// A parse error goes to the error handler's fatalError (ignored when no error handler was set)
// and ends the parse; endDocument still follows and parse returns normally. An exception thrown
// by a handler ends the parse at once, skips endDocument and leaves parse; no callback runs after
// it. A system id that cannot be opened is reported to fatalError with line and column -1.
// A document that declares an entity is a parse error at that declaration (message 10950), so
// entities never expand.
#pragma once

#include "engine/foundation/xml/SaxInterfaces.h"

#include <memory>

class expat_impl;

class expat : public SAX::basic_Parser<char> {
public:
    expat();
    ~expat() override;
    expat(const expat&) = delete;
    expat& operator=(const expat&) = delete;

    void setEntityResolver(SAX::basic_EntityResolver<char>& resolver) override;
    void setDTDHandler(SAX::basic_DTDHandler<char>& handler) override;
    void setDocumentHandler(SAX::basic_DocumentHandler<char>& handler) override;
    void setErrorHandler(SAX::basic_ErrorHandler<char>& handler) override;
    void parse(SAX::basic_InputSource<char>& source) override;

private:
    std::unique_ptr<expat_impl> m_impl;
};
