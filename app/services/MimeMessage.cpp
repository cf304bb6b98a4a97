#include "app/services/MimeMessage.h"

#include "app/services/Base64.h"
#include "engine/foundation/TextConversion.h"

#include <cstring>

namespace Vantor {

namespace {

constexpr size_t kLineBuffer = 1024;

bool SendText(ISocketOutput& output, std::string_view text)
{
    return output.Send(text.data(), text.size()) > 0;
}

// The line with "%s" replaced by the value; not written when it would not fit the line buffer.
bool WriteLine(ISocketOutput& output, std::string_view format, std::string_view value = {})
{
    std::string line;
    const size_t at = format.find("%s");
    if (at == std::string_view::npos) {
        line = format;
    } else {
        line.append(format.substr(0, at));
        line.append(WithoutLineBreaks(value));
        line.append(format.substr(at + 2));
    }
    if (line.size() >= kLineBuffer) return false;
    return SendText(output, line);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The part's bytes as they go out: text labelled ISO-8859-1 is converted from UTF-8.
std::string PartBytes(const CSendMail::Attachment& part)
{
    const std::string& charset = part.GetCharset();
    if (StartsWithNoCase(part.GetContentType(), "text/") && strcasecmp(charset.c_str(), "ISO-8859-1") == 0)
        return ToNarrow(ToWide(part.GetData(), kCodePageUtf8), kCodePageLatin1);
    return std::string(part.GetData());
}

} // namespace

int64_t CInMemortMimeMessage::Send(const char* data, size_t length)
{
    m_stream.write(data, static_cast<std::streamsize>(length));
    return static_cast<int64_t>(length);
}

CSendMail::Attachment::Attachment(const char* contentType, const char* charset, const char* fileName, bool base64,
                                  const void* data, uint32_t length, bool copy)
    : m_contentType(contentType ? contentType : "text/plain"), m_charset(charset ? charset : "ISO-8859-1"),
      m_fileName(fileName ? fileName : ""), m_base64(base64)
{
    const char* bytes = static_cast<const char*>(data);
    const size_t size = !bytes ? 0 : length != 0 ? length : std::strlen(bytes);
    if (copy) {
        m_copy.assign(bytes ? bytes : "", size);
        m_data = m_copy;
    } else {
        m_data = std::string_view(bytes ? bytes : "", size);
    }
}

std::string WithoutLineBreaks(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\r' && value[i] != '\n') {
            out += value[i];
            continue;
        }
        out += ' ';
        while (i + 1 < value.size() && (value[i + 1] == '\r' || value[i + 1] == '\n')) ++i;
    }
    return out;
}

bool WriteMimePart(const CSendMail::Attachment& part, ISocketOutput& output, bool isBody)
{
    if (!WriteLine(output, "Content-Type: %s;", part.GetContentType())) return false;
    if (!WriteLine(output, "charset=%s\r\n", part.GetCharset())) return false;
    if (!isBody) {
        if (!WriteLine(output, "Content-Disposition: attachment")) return false;
        if (!part.GetFileName().empty() && !WriteLine(output, "; filename=\"%s\"", part.GetFileName())) return false;
        if (!WriteLine(output, "\r\n")) return false;
    }
    const std::string bytes = PartBytes(part);
    if (part.IsBase64()) {
        if (!WriteLine(output, "Content-transfer-encoding: base64\r\n\r\n")) return false;
        if (!bytes.empty() && !SendText(output, Base64Encode(bytes, true))) return false;
    } else {
        if (!WriteLine(output, "\r\n")) return false;
        if (!bytes.empty() && !SendText(output, bytes)) return false;
    }
    return WriteLine(output, "\r\n");
}

bool WriteMimeMessage(ISocketOutput& output, const std::string& sender, const std::string& recipient,
                      const std::string& subject, const CSendMail::Attachment& body,
                      const CSendMail::AttachmentList& attachments)
{
    if (!WriteLine(output, "From: %s\r\n", sender) || !WriteLine(output, "To: %s\r\n", recipient) ||
        !WriteLine(output, "Subject: %s\r\n", subject))
        return false;
    WriteLine(output, "MIME-Version: 1.0\r\n");
    WriteLine(output, "Content-Type: multipart/mixed;\r\n");
    WriteLine(output, " boundary=\"%s\"\r\n\r\n", kMimeBoundary);
    WriteLine(output, "--%s\r\n", kMimeBoundary);
    WriteMimePart(body, output, true);
    for (const CSmartPtr<CSendMail::Attachment>& part : attachments) {
        WriteLine(output, "--%s\r\n", kMimeBoundary);
        if (part) WriteMimePart(*part, output, false);
    }
    WriteLine(output, "--%s--\r\n", kMimeBoundary);
    return true;
}

} // namespace Vantor
