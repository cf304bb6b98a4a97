#include "app/services/MimeMessage.h"

#include <gtest/gtest.h>

using namespace Vantor;

namespace {

using Part = CSendMail::Attachment;

// Refuses every write once it has taken its quota of writes.
class CFailingOutput : public ISocketOutput {
public:
    explicit CFailingOutput(int writes) : m_writes(writes) {}
    int64_t Send(const char*, size_t length) override { return m_writes-- > 0 ? static_cast<int64_t>(length) : 0; }

private:
    int m_writes;
};

} // namespace

TEST(MimeMessage, WritesTheWholeMultipartMail)
{
    const CSmartPtr<Part> body = new Part(nullptr, nullptr, nullptr, false, "Hello\r\n", 0, false);
    const char dump[] = {'\x01', '\x00', '\x02'};
    CSendMail::AttachmentList attachments{new Part("application/octet-stream", "binary", "crash.dmp", true, dump, 3, true),
                                          new Part("text/xml", "utf-8", nullptr, false, "<a/>", 0, true)};
    CInMemortMimeMessage out;
    ASSERT_TRUE(WriteMimeMessage(out, "user@example.org", "reports@example.org", "Crash", *body, attachments));
    EXPECT_EQ(out.GetText(),
              "From: user@example.org\r\n"
              "To: reports@example.org\r\n"
              "Subject: Crash\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed;\r\n"
              " boundary=\"p22cD146j2ubh1s8Tx9L0C\"\r\n"
              "\r\n"
              "--p22cD146j2ubh1s8Tx9L0C\r\n"
              "Content-Type: text/plain;charset=ISO-8859-1\r\n"
              "\r\n"
              "Hello\r\n"
              "\r\n"
              "--p22cD146j2ubh1s8Tx9L0C\r\n"
              "Content-Type: application/octet-stream;charset=binary\r\n"
              "Content-Disposition: attachment; filename=\"crash.dmp\"\r\n"
              "Content-transfer-encoding: base64\r\n"
              "\r\n"
              "AQAC\r\n"
              "\r\n"
              "--p22cD146j2ubh1s8Tx9L0C\r\n"
              "Content-Type: text/xml;charset=utf-8\r\n"
              "Content-Disposition: attachment\r\n"
              "\r\n"
              "<a/>\r\n"
              "--p22cD146j2ubh1s8Tx9L0C--\r\n");
}

TEST(MimeMessage, LineBreaksInHeaderValuesAddNoHeader)
{
    const Part body(nullptr, nullptr, nullptr, false, "x", 0, false);
    CInMemortMimeMessage out;
    ASSERT_TRUE(WriteMimeMessage(out, "me@example.org\r\nBcc: all@example.org", "to@example.org",
                                 "Hi\nX-Injected: 1\r\n\r\nbody", body, {}));
    const std::string text = out.GetText();
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_EQ(text.find("\nX-Injected"), std::string::npos);
    EXPECT_NE(text.find("From: me@example.org Bcc: all@example.org\r\n"), std::string::npos);
    EXPECT_NE(text.find("Subject: Hi X-Injected: 1 body\r\n"), std::string::npos);
}

TEST(MimeMessage, Latin1TextPartsAreConvertedFromUtf8)
{
    const Part latin1(nullptr, nullptr, nullptr, false, "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac", 0, false);
    const Part utf8(nullptr, "UTF-8", nullptr, false, "\xc3\xbc", 0, false);
    const Part binary("application/octet-stream", nullptr, nullptr, true, "\xc3\xbc", 0, false);
    CInMemortMimeMessage a, b, c;
    ASSERT_TRUE(WriteMimePart(latin1, a, true));
    ASSERT_TRUE(WriteMimePart(utf8, b, true));
    ASSERT_TRUE(WriteMimePart(binary, c, false));
    EXPECT_NE(a.GetText().find("\r\nGr\xfc\xdf\x65 ?\r\n"), std::string::npos) << "no euro sign in ISO-8859-1";
    EXPECT_NE(b.GetText().find("\r\n\xc3\xbc\r\n"), std::string::npos);
    EXPECT_NE(c.GetText().find("w7w=\r\n"), std::string::npos) << "binary parts are left alone";
}

TEST(MimeMessage, FailuresOfTheAddressLinesAndOverlongLines)
{
    const Part body(nullptr, nullptr, nullptr, false, "x", 0, false);
    for (int writes = 0; writes < 3; ++writes) {
        CFailingOutput out(writes);
        EXPECT_FALSE(WriteMimeMessage(out, "a", "b", "c", body, {})) << writes;
    }
    CFailingOutput later(3);
    EXPECT_TRUE(WriteMimeMessage(later, "a", "b", "c", body, {})) << "later writes are not checked";

    CInMemortMimeMessage out;
    EXPECT_FALSE(WriteMimeMessage(out, "a", "b", std::string(1020, 's'), body, {})) << "beyond the line buffer";
    EXPECT_EQ(out.GetText(), "From: a\r\nTo: b\r\n");
    const Part named("text/plain", nullptr, std::string(1020, 'n').c_str(), false, "x", 0, true);
    CInMemortMimeMessage part;
    EXPECT_FALSE(WriteMimePart(named, part, false));
}
