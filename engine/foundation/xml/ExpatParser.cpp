/*
 * Adapts the C library expat to the SAX handler interfaces. The public class only forwards to
 * expat_impl, which owns the XML_Parser and points to the caller's handlers. parse reads the
 * source in blocks and passes them to XML_Parse, which calls the static callbacks before it
 * returns; they turn C strings into handler calls. Malformed input goes to the error handler,
 * while an exception from a handler is held until the C library has returned and is then thrown
 * from parse. The XML_Parser is created once and not reset, and it takes no input after the final
 * block, so one object parses one document.
 */
#include "engine/foundation/xml/ExpatParser.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/xml/SaxAttributeList.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using Exception = SAX::basic_SAXParseException<char>;

// Stands in for every handler that was not set. It has no state, so one serves the process.
class DummyHandler : public SAX::basic_HandlerBase<char> {};

DummyHandler& TheDummyHandler()
{
    // Built on first use. C++ runs this initialization once even if several threads arrive
    // together.
    static DummyHandler handler;
    return handler;
}

// Must fit in an int, the type in which XML_Parse takes its length.
constexpr size_t kBlockSize = 64 * 1024;

// The parse error's text when a document declares an entity.
constexpr int32_t kMessageEntityDeclared = 10950;

int32_t ToInt32(XML_Size value)
{
    // Clamps instead of wrapping: position 3000000000 becomes 2147483647, where a plain cast would
    // give a negative number.
    return static_cast<int32_t>(std::min<XML_Size>(value, INT32_MAX));
}

} // namespace

class expat_impl : public SAX::basic_Parser<char> {
public:
    expat_impl();
    ~expat_impl() override;
    // A copy would free the same XML_Parser twice, and the parser's user data would still point to
    // the first object.
    expat_impl(const expat_impl&) = delete;
    expat_impl& operator=(const expat_impl&) = delete;

    void setEntityResolver(SAX::basic_EntityResolver<char>& resolver) override { m_entityResolver = &resolver; }
    void setDTDHandler(SAX::basic_DTDHandler<char>& handler) override { m_dtdHandler = &handler; }
    void setDocumentHandler(SAX::basic_DocumentHandler<char>& handler) override { m_documentHandler = &handler; }
    void setErrorHandler(SAX::basic_ErrorHandler<char>& handler) override { m_errorHandler = &handler; }
    void parse(SAX::basic_InputSource<char>& source) override;

private:
    static void XMLCALL OnCharacters(void* user, const XML_Char* data, int length);
    static void XMLCALL OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEndElement(void* user, const XML_Char* name);
    static void XMLCALL OnEntityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                            const XML_Char*, const XML_Char*, const XML_Char*);

    // Runs one handler call from inside expat. An exception must not cross the C library: it is
    // kept, the parser is stopped, and parse throws it again once XML_Parse has returned. Calls
    // that expat still makes after the stop are dropped.
    template <class F>
    static void Dispatch(void* user, F&& call);

    void ReportParseError(const SAX::basic_InputSource<char>& source);

    // Borrowed, and must stay valid while parse runs. They start at the dummy and the setters take
    // references, so calls need no null check.
    SAX::basic_EntityResolver<char>* m_entityResolver;
    SAX::basic_DTDHandler<char>* m_dtdHandler;
    SAX::basic_DocumentHandler<char>* m_documentHandler;
    SAX::basic_ErrorHandler<char>* m_errorHandler;
    XML_Parser m_parser;
    // Set by Dispatch and emptied by parse. While it is set, Dispatch makes no further handler
    // calls.
    std::exception_ptr m_pending;
    // Tells ReportParseError that the stop came from a refused entity and not from a syntax error.
    bool m_entityDeclared = false;
};

expat_impl::expat_impl()
    : m_entityResolver(&TheDummyHandler()), m_dtdHandler(&TheDummyHandler()),
      m_documentHandler(&TheDummyHandler()), m_errorHandler(&TheDummyHandler()),
      m_parser(XML_ParserCreate(nullptr))
{
    if (!m_parser) throw std::bad_alloc();
    // expat hands this pointer back as the first argument of each callback, which is how the
    // static functions find their object.
    XML_SetUserData(m_parser, this);
    XML_SetCharacterDataHandler(m_parser, &OnCharacters);
    XML_SetElementHandler(m_parser, &OnStartElement, &OnEndElement);
    // No document of ours declares entities; refusing them stops expansion bombs at their first line.
    XML_SetEntityDeclHandler(m_parser, &OnEntityDeclaration);
}

expat_impl::~expat_impl()
{
    XML_ParserFree(m_parser);
}

template <class F>
void expat_impl::Dispatch(void* user, F&& call)
{
    auto* self = static_cast<expat_impl*>(user);
    if (self->m_pending) return;
    try {
        call(*self);
    } catch (...) {
        self->m_pending = std::current_exception();
        // XML_FALSE makes the stop final, not a pause to be resumed: XML_Parse returns with an
        // error status.
        XML_StopParser(self->m_parser, XML_FALSE);
    }
}

void XMLCALL expat_impl::OnCharacters(void* user, const XML_Char* data, int length)
{
    Dispatch(user, [&](expat_impl& self) {
        // expat's data has no terminating zero, so the length must be used. One run of text may
        // arrive in several calls, so a handler has to join the pieces.
        self.m_documentHandler->characters(std::string(data, static_cast<size_t>(length)));
    });
}

void XMLCALL expat_impl::OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    Dispatch(user, [&](expat_impl& self) {
        std::unique_ptr<SAX::basic_AttributeListImpl<char>> list;
        // Stays null for an element without attributes, so a handler must expect a null list.
        if (attributes && attributes[0]) {
            list = std::make_unique<SAX::basic_AttributeListImpl<char>>();
            // expat passes names and values in turn, ended by a null: {"id", "7", null} gives one
            // attribute.
            for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) list->addAttribute(a[0], std::string(), a[1]);
        }
        // The list is destroyed when this callback ends, so a handler must copy what it wants to
        // keep.
        self.m_documentHandler->startElement(name, list.get());
    });
}

void XMLCALL expat_impl::OnEndElement(void* user, const XML_Char* name)
{
    Dispatch(user, [&](expat_impl& self) { self.m_documentHandler->endElement(name); });
}

void XMLCALL expat_impl::OnEntityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char*)
{
    // Goes around Dispatch because no handler is called and nothing here throws. The stop makes
    // XML_Parse fail, which leads parse to ReportParseError.
    auto* self = static_cast<expat_impl*>(user);
    self->m_entityDeclared = true;
    XML_StopParser(self->m_parser, XML_FALSE);
}

void expat_impl::ReportParseError(const SAX::basic_InputSource<char>& source)
{
    // After a refused entity expat's own code says only that parsing was aborted, so the text
    // comes from the message table instead.
    const std::string text = m_entityDeclared ? Vantor::CMessageText(kMessageEntityDeclared).GetString()
                                              : std::string(XML_ErrorString(XML_GetErrorCode(m_parser)));
    const Exception exception(text, source.getPublicId(),
                              source.getSystemId(), ToInt32(XML_GetCurrentLineNumber(m_parser)),
                              ToInt32(XML_GetCurrentColumnNumber(m_parser)));
    // The handler decides what follows: if it throws, the exception leaves parse at once; if it
    // returns, parse still ends the document.
    m_errorHandler->fatalError(exception);
}

void expat_impl::parse(SAX::basic_InputSource<char>& source)
{
    std::ifstream file;
    // A stream supplied by the source wins. Otherwise the system id is opened as a file path, in
    // binary so that expat sees the bytes unchanged.
    std::istream* stream = source.getByteStream();
    if (!stream) {
        // Cleared first, so that an old error is not reported as the reason. If the open fails
        // without setting it, ENOENT is used.
        errno = 0;
        file.open(source.getSystemId(), std::ios::in | std::ios::binary);
        if (!file) {
            const int code = errno ? errno : ENOENT;
            // There is no position in a file that never opened, hence -1 for line and column. The
            // return comes before startDocument, so the document handler hears nothing.
            m_errorHandler->fatalError(Exception(Vantor::GetSystemErrorText(code) + ": " + source.getSystemId(),
                                                 source.getPublicId(), source.getSystemId(), -1, -1));
            return;
        }
        stream = &file;
    }

    m_documentHandler->startDocument();
    std::vector<char> block(kBlockSize);
    // 100000 bytes go in as 65536 and then 34464 marked final. Exactly 65536 bytes do not yet
    // reach the end of the stream, so a second call follows with length 0.
    for (bool isFinal = false; !isFinal;) {
        size_t length = 0;
        if (stream->good()) {
            stream->read(block.data(), static_cast<std::streamsize>(block.size()));
            length = static_cast<size_t>(stream->gcount());
        }
        // A stream that is empty or fails still ends with one final call, so that expat tells
        // what is missing.
        isFinal = !stream->good();
        const XML_Status status = XML_Parse(m_parser, block.data(), static_cast<int>(length), isFinal);
        // Checked before the status, because a stop made by Dispatch also fails XML_Parse and
        // would be reported as a syntax error. The exchange empties the member before the throw.
        if (m_pending) std::rethrow_exception(std::exchange(m_pending, nullptr));
        if (status != XML_STATUS_OK) {
            ReportParseError(source);
            break;
        }
    }
    // Also reached after a parse error if the error handler returned, so endDocument alone does
    // not mean that the document was well formed.
    m_documentHandler->endDocument();
}

expat::expat() : m_impl(std::make_unique<expat_impl>()) {}
// Defined here because unique_ptr needs the complete expat_impl to delete it.
expat::~expat() = default;

// The setters pass on references that are kept as pointers, so each handler must live until parse
// has returned.
void expat::setEntityResolver(SAX::basic_EntityResolver<char>& resolver) { m_impl->setEntityResolver(resolver); }
void expat::setDTDHandler(SAX::basic_DTDHandler<char>& handler) { m_impl->setDTDHandler(handler); }
void expat::setDocumentHandler(SAX::basic_DocumentHandler<char>& handler) { m_impl->setDocumentHandler(handler); }
void expat::setErrorHandler(SAX::basic_ErrorHandler<char>& handler) { m_impl->setErrorHandler(handler); }
void expat::parse(SAX::basic_InputSource<char>& source) { m_impl->parse(source); }
