// Bug reports through the import web service: the whole MIME mail, base64-encoded, travels in a
// SOAP 1.1 "Import" request that the service forwards to the mailbox named in its routing key.
// The service's base address and namespace are settings (ServiceSettings.h); without them a send
// fails with message 11030. Messages reaching the caller's report: 10281 (the mail could not be
// built), the request's own (HttpClient.h), 10573 (a fault or an HTML page from the service),
// 10627 (not processed, with the service's log), 10570 (failure without another message, also a
// reply that names no result); warning 10625 carries the service's log on success.
#pragma once

#include "app/services/MimeMessage.h"
#include "engine/foundation/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

inline constexpr char kImportServicePath[] = "/services/eImport.asmx";
inline constexpr int32_t kMessageMimeNotBuilt = 10281;
inline constexpr int32_t kMessageNotSent = 10570;
inline constexpr int32_t kMessageServiceFault = 10573;
inline constexpr int32_t kMessageServiceLog = 10625;
inline constexpr int32_t kMessageNotProcessed = 10627;
inline constexpr int32_t kMessageNoImportService = 11030;

// The bug report's entry: forwards to PostMimeMailToWebService.
bool SendMimeMail(CError& error, const std::string& sender, const std::string& recipient, const std::string& subject,
                  const CSendMail::Attachment& body, const CSendMail::AttachmentList& attachments);

// Routing key: language code (GetLanguageCode) + ":ImportQV3MimeEmail:" + recipient.
bool PostMimeMailToWebService(CError& error, const std::string& sender, const std::string& recipient,
                              const std::string& subject, const CSendMail::Attachment& body,
                              const CSendMail::AttachmentList& attachments);

bool PostImportRequest(const char* message, size_t length, const std::string& key, CError& error);

// The SOAP request (LF line ends; the key and the namespace XML-escaped) and its header lines.
std::string BuildImportRequest(std::string_view base64Message, std::string_view key, std::string_view serviceNamespace);
std::string BuildImportHeaders(std::string_view serviceNamespace);

// Judges the service's reply (body + NUL, empty when none was read) by the rules above; errors
// added to the report since it held errorsBefore of them count.
bool EvaluateImportReply(bool posted, uint32_t status, const std::vector<char>& reply, CError& error,
                         size_t errorsBefore);

// True when the text holds "<html" or "<HTML", and "<body" or "<BODY".
bool IsHtmlPage(std::string_view text);

// The text of the first element of that name (the name cut at 251 characters); "" when it is
// missing, empty ("<name/>") or not closed.
std::string GetXmlElementText(std::string_view name, std::string_view text);

} // namespace Vantor
