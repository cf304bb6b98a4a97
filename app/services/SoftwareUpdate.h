// The update check: a GET of "/services/update/" + product identification (language, two-part
// version, URL-escaped) + ".xml" from the update service (setting UpdateURL), whose reply is an
// XML document with root "update" and a direct child "uri" naming the newer version's address.
// Every failure (no address set, no network, a status other than 200, malformed XML, another
// root, no uri) means no update; nothing is shown and nothing downloaded is ever run. Only an
// https: address without blanks or control characters is offered.
#pragma once

#include "engine/foundation/xml/XmlDocumentHandler.h"

#include <string>
#include <string_view>

inline constexpr int32_t kMessageNoUpdate = 10576;
inline constexpr int32_t kMessageUpdateAvailable = 10578;

class SoftwareUpdateDocumentHandler : public Vantor::CXMLDocumentHandler {
public:
    explicit SoftwareUpdateDocumentHandler(Vantor::CError& errors);

    // Depth 0 must be "update" (else the parse stops with message 10171); a "uri" at depth 1 is
    // marked, deeper ones never.
    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override;
    // A marked element's text (line breaks as CR LF) becomes the URI; a later one replaces it.
    void endElement(const std::string& name) override;

    const std::string& GetUri() const { return m_uri; }

private:
    bool m_isUri[kMaxDepth] = {};
    std::string m_uri;
};

// The URI a reply names; "" when it names none or is not a well-formed update document.
std::string ParseSoftwareUpdateReply(std::string_view reply);

// The request path for this build.
std::string GetSoftwareUpdatePath();

// True when the service named an address to offer; uri then holds it.
bool CheckForSoftwareUpdate(std::string& uri);

// Percent-encodes every byte but letters, digits and "-._~".
std::string EscapeUrlPathSegment(std::string_view text);
