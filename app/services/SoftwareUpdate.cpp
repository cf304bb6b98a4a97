#include "app/services/SoftwareUpdate.h"

#include "app/services/HttpClient.h"
#include "app/services/ProductIdentification.h"
#include "app/services/ServiceSettings.h"
#include "engine/foundation/Messages.h"
#include "platform/http/HttpsClient.h"

#include <sstream>
#include <vector>

namespace {

constexpr int32_t kMessageWrongRoot = 10171;
constexpr char kRootElement[] = "update";
constexpr char kUriElement[] = "uri";

} // namespace

SoftwareUpdateDocumentHandler::SoftwareUpdateDocumentHandler(Vantor::CError& errors) : CXMLDocumentHandler(errors) {}

void SoftwareUpdateDocumentHandler::startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes)
{
    CXMLDocumentHandler::startElement(name, attributes);
    const int32_t depth = GetDepth();
    if (depth == 0 && name != kRootElement) {
        std::string text;
        Vantor::LoadMessage(text, kMessageWrongRoot);
        throw SAX::basic_SAXParseException<char>(text, std::string(), std::string(), -1, -1);
    }
    m_isUri[depth] = depth == 1 && name == kUriElement;
    BeginElement(m_isUri[depth] ? kUriElement : nullptr);
}

void SoftwareUpdateDocumentHandler::endElement(const std::string& name)
{
    const int32_t depth = GetDepth();
    if (depth >= 0 && depth < kMaxDepth && m_isUri[depth]) m_uri = GetText();
    CXMLDocumentHandler::endElement(name);
}

std::string ParseSoftwareUpdateReply(std::string_view reply)
{
    Vantor::CError errors;
    SoftwareUpdateDocumentHandler handler(errors);
    std::istringstream stream{std::string(reply)};
    if (!Vantor::ParseXmlDocument(stream, handler) || errors.HasErrors()) return {};
    return handler.GetUri();
}

std::string EscapeUrlPathSegment(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string GetSoftwareUpdatePath()
{
    return "/services/update/" + EscapeUrlPathSegment(GetProductIdentification(true, 1)) + ".xml";
}

bool CheckForSoftwareUpdate(std::string& uri)
{
    uri.clear();
    const std::string address = ReadServiceSetting(kUpdateUrlValue);
    if (address.empty()) return false;
    Vantor::CError errors;
    std::vector<char> reply;
    uint32_t status = 0;
    if (!HttpGet(address, GetSoftwareUpdatePath(), {}, reply, errors, status) || reply.empty()) return false;
    const std::string found = ParseSoftwareUpdateReply(std::string_view(reply.data(), reply.size() - 1));
    if (!Platform::IsHttpsAddress(found)) return false;
    uri = found;
    return true;
}
