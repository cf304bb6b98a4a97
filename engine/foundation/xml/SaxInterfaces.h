// The SAX 1 interfaces through which the program reads XML: a parser is given a document handler
// and an error handler, reads one input source and reports every element start, element end and
// piece of character data to them.
//
// Templates over the character type, used with char only: names, values and texts are UTF-8 byte
// strings. Handlers are not owned by the parser and must outlive the parse. A parse error goes to
// the error handler; an exception thrown by a handler leaves the parse and reaches its caller.
#pragma once

#include <cstdint>
#include <exception>
#include <istream>
#include <string>
#include <utility>

namespace SAX {

template <class charT>
class basic_SAXParseException : public std::exception {
public:
    using stringT = std::basic_string<charT>;

    // Line and column are -1 when a handler raises the exception rather than the parser.
    basic_SAXParseException(stringT message, stringT publicId, stringT systemId, int32_t line, int32_t column)
        : m_message(std::move(message)), m_publicId(std::move(publicId)), m_systemId(std::move(systemId)),
          m_line(line), m_column(column)
    {
    }

    const char* what() const noexcept override { return m_message.c_str(); }
    const stringT& getMessage() const { return m_message; }
    const stringT& getPublicId() const { return m_publicId; }
    const stringT& getSystemId() const { return m_systemId; }
    int32_t getLineNumber() const { return m_line; }
    int32_t getColumnNumber() const { return m_column; }

private:
    stringT m_message;
    stringT m_publicId;
    stringT m_systemId;
    int32_t m_line;
    int32_t m_column;
};

// What a parser reads: a byte stream (not owned), or else the file named by the system id.
template <class charT>
class basic_InputSource {
public:
    using stringT = std::basic_string<charT>;

    basic_InputSource() = default;
    explicit basic_InputSource(std::basic_istream<charT>& byteStream) : m_byteStream(&byteStream) {}
    explicit basic_InputSource(stringT systemId) : m_systemId(std::move(systemId)) {}
    virtual ~basic_InputSource() = default;

    const stringT& getPublicId() const { return m_publicId; }
    void setPublicId(stringT id) { m_publicId = std::move(id); }
    const stringT& getSystemId() const { return m_systemId; }
    void setSystemId(stringT id) { m_systemId = std::move(id); }
    std::basic_istream<charT>* getByteStream() const { return m_byteStream; }
    void setByteStream(std::basic_istream<charT>* stream) { m_byteStream = stream; }
    // Not read by the parser: the document's own declaration decides its encoding.
    const stringT& getEncoding() const { return m_encoding; }
    void setEncoding(stringT encoding) { m_encoding = std::move(encoding); }

private:
    stringT m_publicId;
    stringT m_systemId;
    std::basic_istream<charT>* m_byteStream = nullptr;
    stringT m_encoding;
};

// Where the parser stands in the document. The expat parser never supplies one.
template <class charT>
class basic_Locator {
public:
    using stringT = std::basic_string<charT>;
    virtual ~basic_Locator() = default;
    virtual stringT getPublicId() const = 0;
    virtual stringT getSystemId() const = 0;
    virtual int32_t getLineNumber() const = 0;
    virtual int32_t getColumnNumber() const = 0;
};

// The attributes of one element start, in document order. Lookups that miss give an empty string.
template <class charT>
class basic_AttributeList {
public:
    using stringT = std::basic_string<charT>;
    virtual ~basic_AttributeList() = default;
    virtual int getLength() const = 0;
    virtual const stringT& getName(int index) const = 0;
    virtual const stringT& getType(const stringT& name) const = 0;
    virtual const stringT& getType(int index) const = 0;
    virtual const stringT& getValue(const stringT& name) const = 0;
    virtual const stringT& getValue(int index) const = 0;
};

template <class charT>
class basic_EntityResolver {
public:
    using stringT = std::basic_string<charT>;
    virtual ~basic_EntityResolver() = default;
    virtual basic_InputSource<charT>* resolveEntity(const stringT& publicId, const stringT& systemId) = 0;
};

template <class charT>
class basic_DTDHandler {
public:
    using stringT = std::basic_string<charT>;
    virtual ~basic_DTDHandler() = default;
    virtual void notationDecl(const stringT& name, const stringT& publicId, const stringT& systemId) = 0;
    virtual void unparsedEntityDecl(const stringT& name, const stringT& publicId, const stringT& systemId,
                                    const stringT& notationName) = 0;
};

template <class charT>
class basic_DocumentHandler {
public:
    using stringT = std::basic_string<charT>;
    virtual ~basic_DocumentHandler() = default;
    virtual void setDocumentLocator(basic_Locator<charT>& locator) = 0;
    virtual void startDocument() = 0;
    virtual void endDocument() = 0;
    // attributes is null when the element has none; it lives until startElement returns.
    virtual void startElement(const stringT& name, basic_AttributeList<charT>* attributes) = 0;
    virtual void endElement(const stringT& name) = 0;
    // One text may arrive in several pieces.
    virtual void characters(const stringT& text) = 0;
    virtual void ignorableWhitespace(const stringT& text) = 0;
    virtual void processingInstruction(const stringT& target, const stringT& data) = 0;
};

template <class charT>
class basic_ErrorHandler {
public:
    virtual ~basic_ErrorHandler() = default;
    virtual void warning(const basic_SAXParseException<charT>& exception) = 0;
    virtual void error(const basic_SAXParseException<charT>& exception) = 0;
    virtual void fatalError(const basic_SAXParseException<charT>& exception) = 0;
};

// Every handler interface with defaults that do nothing.
template <class charT>
class basic_HandlerBase : public basic_EntityResolver<charT>,
                          public basic_DTDHandler<charT>,
                          public basic_DocumentHandler<charT>,
                          public basic_ErrorHandler<charT> {
public:
    using stringT = std::basic_string<charT>;

    basic_InputSource<charT>* resolveEntity(const stringT&, const stringT&) override { return nullptr; }

    void notationDecl(const stringT&, const stringT&, const stringT&) override {}
    void unparsedEntityDecl(const stringT&, const stringT&, const stringT&, const stringT&) override {}

    void setDocumentLocator(basic_Locator<charT>&) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const stringT&, basic_AttributeList<charT>*) override {}
    void endElement(const stringT&) override {}
    void characters(const stringT&) override {}
    void ignorableWhitespace(const stringT&) override {}
    void processingInstruction(const stringT&, const stringT&) override {}

    void warning(const basic_SAXParseException<charT>&) override {}
    void error(const basic_SAXParseException<charT>&) override {}
    void fatalError(const basic_SAXParseException<charT>&) override {}
};

template <class charT>
class basic_Parser {
public:
    virtual ~basic_Parser() = default;
    virtual void setEntityResolver(basic_EntityResolver<charT>& resolver) = 0;
    virtual void setDTDHandler(basic_DTDHandler<charT>& handler) = 0;
    virtual void setDocumentHandler(basic_DocumentHandler<charT>& handler) = 0;
    virtual void setErrorHandler(basic_ErrorHandler<charT>& handler) = 0;
    virtual void parse(basic_InputSource<charT>& source) = 0;
};

} // namespace SAX
