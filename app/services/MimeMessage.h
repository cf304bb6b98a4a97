// A bug report as a MIME mail: the parts, the output the writer sends through, and the writer.
//
// The message is multipart/mixed with the fixed boundary "p22cD146j2ubh1s8Tx9L0C": the address
// and subject lines, the body part, then each attachment in order. Every header line is formatted
// into a buffer of 1024 bytes: a longer one is not written and the write fails. CR and LF never
// reach a header: in the addresses, the subject and a part's type, charset and file name each run
// of them becomes one blank. A text part (content type "text/...") labelled ISO-8859-1 holds UTF-8
// inside the program and is written converted to ISO-8859-1 ('?' for characters it lacks).
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Vantor {

class ISocketOutput {
public:
    virtual ~ISocketOutput() = default;
    // The number of bytes taken; 0 or less on failure.
    virtual int64_t Send(const char* data, size_t length) = 0;
};

// Collects everything sent in memory.
class CInMemortMimeMessage : public ISocketOutput {
public:
    int64_t Send(const char* data, size_t length) override;
    std::string GetText() const { return m_stream.str(); }

private:
    std::ostringstream m_stream;
};

class CSendMail {
public:
    // One MIME part. A null type, charset or file name means "text/plain", "ISO-8859-1", "".
    // length 0 takes the data as a C string. With copy the part keeps its own copy of the data,
    // else the data must outlive the part.
    class Attachment : public CRefCount {
    public:
        Attachment(const char* contentType, const char* charset, const char* fileName, bool base64, const void* data,
                   uint32_t length, bool copy);

        const std::string& GetContentType() const { return m_contentType; }
        const std::string& GetCharset() const { return m_charset; }
        const std::string& GetFileName() const { return m_fileName; }
        bool IsBase64() const { return m_base64; }
        std::string_view GetData() const { return m_data; }

    private:
        std::string m_contentType;
        std::string m_charset;
        std::string m_fileName;
        bool m_base64;
        std::string m_copy;
        std::string_view m_data;
    };
    using AttachmentList = std::vector<CSmartPtr<Attachment>>;
};

inline constexpr char kMimeBoundary[] = "p22cD146j2ubh1s8Tx9L0C";

bool WriteMimeMessage(ISocketOutput& output, const std::string& sender, const std::string& recipient,
                      const std::string& subject, const CSendMail::Attachment& body,
                      const CSendMail::AttachmentList& attachments);

bool WriteMimePart(const CSendMail::Attachment& part, ISocketOutput& output, bool isBody);

// The value with every run of CR and LF replaced by one blank.
std::string WithoutLineBreaks(std::string_view value);

} // namespace Vantor
