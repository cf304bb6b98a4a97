#include "app/services/ImportService.h"

#include "app/services/Base64.h"
#include "app/services/HttpClient.h"
#include "app/services/ProductIdentification.h"
#include "app/services/ServiceSettings.h"
#include "engine/foundation/TextConversion.h"

#include <exception>
#include <strings.h>

namespace Vantor {

namespace {

std::string EscapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// What a fault reply says: the faultstring, else everything from the SOAP body on, else all of it.
std::string FaultText(const std::string& text)
{
    static constexpr std::string_view open = "<faultstring>", close = "</faultstring>";
    const size_t begin = text.find(open);
    const size_t end = begin == std::string::npos ? std::string::npos : text.find(close, begin + open.size());
    if (begin != std::string::npos && end != std::string::npos)
        return text.substr(begin + open.size(), end - begin - open.size());
    const size_t body = text.find("<soap:Body>");
    return body != std::string::npos ? text.substr(body) : text;
}

} // namespace

bool IsHtmlPage(std::string_view text)
{
    const auto has = [text](std::string_view a) { return text.find(a) != std::string_view::npos; };
    return (has("<html") || has("<HTML")) && (has("<body") || has("<BODY"));
}

std::string GetXmlElementText(std::string_view name, std::string_view text)
{
    const std::string element(name.substr(0, 251));
    const size_t start = text.find("<" + element);
    if (start == std::string_view::npos) return {};
    size_t at = start + 1 + element.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (at >= text.size() || text[at] == '/') return {};
    const size_t open = text.find('>', at);
    if (open == std::string_view::npos) return {};
    const size_t close = text.find("</" + element, open + 1);
    if (close == std::string_view::npos) return {};
    return Utf8ToAnsi(text.substr(open + 1, close - open - 1));
}

std::string BuildImportRequest(std::string_view base64Message, std::string_view key, std::string_view serviceNamespace)
{
    std::string request;
    request.reserve(base64Message.size() + 512);
    request += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    request += "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n";
    request += "  <soap:Body>\n";
    request += "    <Import xmlns=\"" + EscapeXml(serviceNamespace) + "\">\n";
    request += "      <key>" + EscapeXml(key) + "</key>\n";
    request += "      <data>";
    request += base64Message;
    request += "</data>\n";
    request += "    </Import>\n";
    request += "  </soap:Body>\n";
    request += "</soap:Envelope>\n";
    return request;
}

std::string BuildImportHeaders(std::string_view serviceNamespace)
{
    return "Content-Type: text/xml; charset=utf-8\nSOAPAction: \"" + WithoutLineBreaks(serviceNamespace) + "Import\"";
}

bool EvaluateImportReply(bool posted, uint32_t status, const std::vector<char>& reply, CError& error,
                         size_t errorsBefore)
{
    const bool hasReply = !reply.empty();
    const std::string text = hasReply ? std::string(reply.data()) : std::string();
    if (status != 200 && status != 0) error.AddErrorFormatted(kMessageServiceFault, FaultText(IsHtmlPage(text) ? "" : text));

    bool processed = false;
    if (hasReply && status == 200 && posted) {
        if (IsHtmlPage(text)) {
            error.AddErrorFormatted(kMessageServiceFault, "");
        } else {
            const std::string log = GetXmlElementText("log", text);
            const std::string result = GetXmlElementText("ImportResult", text);
            if (!result.empty()) {
                processed = strcasecmp(result.c_str(), "Processed") == 0;
                if (!processed) error.AddErrorFormatted(kMessageNotProcessed, log);
                else if (!log.empty()) error.AddWarningFormatted(kMessageServiceLog, log);
            }
        }
    }
    if (error.GetErrorCount() > errorsBefore) return false;
    if (!processed) error.AddError(kMessageNotSent);
    return processed;
}

bool PostImportRequest(const char* message, size_t length, const std::string& key, CError& error)
{
    const size_t errorsBefore = error.GetErrorCount();
    const std::string address = ReadServiceSetting(kImportUrlValue);
    const std::string serviceNamespace = ReadServiceSetting(kImportNamespaceValue);
    if (address.empty() || serviceNamespace.empty()) {
        error.AddError(kMessageNoImportService);
        return false;
    }
    const std::string request =
        BuildImportRequest(Base64Encode(std::string_view(message, length), false), key, serviceNamespace);
    std::vector<char> reply;
    uint32_t status = 0;
    bool posted = false;
    try {
        posted = HttpPost(address, kImportServicePath, BuildImportHeaders(serviceNamespace), request, reply, error, status);
    } catch (const std::exception&) {
        reply.clear();
        status = 0;
    }
    return EvaluateImportReply(posted, status, reply, error, errorsBefore);
}

bool PostMimeMailToWebService(CError& error, const std::string& sender, const std::string& recipient,
                              const std::string& subject, const CSendMail::Attachment& body,
                              const CSendMail::AttachmentList& attachments)
{
    const std::string key = GetLanguageCode() + ":ImportQV3MimeEmail:" + recipient;
    CInMemortMimeMessage message;
    if (!WriteMimeMessage(message, sender, recipient, subject, body, attachments)) {
        error.AddErrorFormatted(kMessageMimeNotBuilt, "error while creating mime message");
        return false;
    }
    const std::string text = message.GetText();
    return PostImportRequest(text.data(), text.size(), key, error);
}

bool SendMimeMail(CError& error, const std::string& sender, const std::string& recipient, const std::string& subject,
                  const CSendMail::Attachment& body, const CSendMail::AttachmentList& attachments)
{
    return PostMimeMailToWebService(error, sender, recipient, subject, body, attachments);
}

} // namespace Vantor
