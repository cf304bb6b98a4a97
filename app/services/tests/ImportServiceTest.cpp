/*
 * Covers the way of a mail to the import service: building the SOAP request and its headers,
 * sending it, and judging the reply. Most tests hand prepared replies straight to the evaluation
 * and need no network. They pin down which message each kind of reply leads to and whether it is
 * an error or a warning. The last test sends a mail to a local HTTPS server and so runs all the
 * steps together.
 */
#include "app/services/ImportService.h"

#include "ServiceSettingsScope.h"
#include "platform/http/tests/HttpsTestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Vantor;

namespace {

std::vector<char> Reply(std::string_view text)
{
    std::vector<char> bytes(text.begin(), text.end());
    // The HTTP client ends its bodies with a NUL, so the prepared replies carry one too.
    bytes.push_back('\0');
    return bytes;
}

struct SJudged {
    bool ok;
    CError error;
};

SJudged Judge(uint32_t status, std::string_view text, bool posted = true)
{
    SJudged judged{false, {}};
    // An empty text is passed as a vector without any bytes, not as a lone NUL, to stand for a
    // request that brought no reply.
    judged.ok = EvaluateImportReply(posted, status, text.empty() ? std::vector<char>() : Reply(text), judged.error, 0);
    return judged;
}

} // namespace

TEST(ImportReply, FaultsOfTheService)
{
    const struct {
        const char* reply;
        const char* fault;
    } cases[] = {
        {"<soap:Envelope><soap:Body><soap:Fault><faultstring>Key unknown</faultstring></soap:Fault></soap:Body>",
         "Key unknown"},
        {"<x><soap:Body><soap:Fault>no string</soap:Fault></soap:Body></x>",
         "<soap:Body><soap:Fault>no string</soap:Fault></soap:Body></x>"},
        {"plain failure", "plain failure"},
        {"<html><body>Server Error</body></html>", ""},
    };
    // The fault text is taken from the most specific source: the faultstring, else the rest of the
    // reply from <soap:Body> on (hence the trailing </x>), else the whole text. An HTML page gives
    // an empty text, so no markup ends up in the message.
    for (const auto& c : cases) {
        const SJudged judged = Judge(500, c.reply, false);
        EXPECT_FALSE(judged.ok);
        ASSERT_EQ(judged.error.GetErrorCount(), 1u) << c.reply;
        EXPECT_EQ(judged.error.GetErrorId(), kMessageServiceFault);
        EXPECT_STREQ(judged.error.GetErrorText(0), CMessageText(kMessageServiceFault, c.fault).c_str()) << c.reply;
    }
}

TEST(ImportReply, ResultsOfAnAcceptedPost)
{
    const SJudged processed = Judge(200, "<r><ImportResult>processed</ImportResult><log/></r>");
    EXPECT_TRUE(processed.ok) << "ignoring case";
    EXPECT_FALSE(processed.error.HasErrors());
    EXPECT_FALSE(processed.error.HasWarnings());

    // A log with text becomes a warning and the result stays a success, while the empty <log/>
    // above adds nothing.
    const SJudged logged = Judge(200, "<r><ImportResult>Processed</ImportResult><log>queued as 17</log></r>");
    EXPECT_TRUE(logged.ok) << "a warning is no failure";
    ASSERT_EQ(logged.error.GetWarningCount(), 1u);
    EXPECT_EQ(logged.error.GetWarningIdAt(0), kMessageServiceLog);
    EXPECT_STREQ(logged.error.GetWarningText(0), CMessageText(kMessageServiceLog, "queued as 17").c_str());

    // Any result other than "processed" is a failure, and the same log element now supplies the
    // error's text.
    const SJudged refused = Judge(200, "<r><ImportResult>Rejected</ImportResult><log>mailbox full</log></r>");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.GetErrorId(), kMessageNotProcessed);
    EXPECT_STREQ(refused.error.GetErrorText(0), CMessageText(kMessageNotProcessed, "mailbox full").c_str());

    // Even with status 200 an HTML page, such as a login form, is treated as a fault. The tags are
    // recognised in upper case too.
    const SJudged html = Judge(200, "<HTML><BODY>login</BODY></HTML>");
    EXPECT_FALSE(html.ok);
    EXPECT_EQ(html.error.GetErrorId(), kMessageServiceFault);

    // A missing, a self-closed and an empty result element are treated alike. The first case also
    // shows that a log without a result does not count.
    for (const char* none : {"<r><log>x</log></r>", "<r><ImportResult/></r>", "<r><ImportResult></ImportResult></r>"}) {
        const SJudged empty = Judge(200, none);
        EXPECT_FALSE(empty.ok) << none;
        ASSERT_EQ(empty.error.GetErrorCount(), 1u) << none;
        EXPECT_EQ(empty.error.GetErrorId(), kMessageNotSent) << "a reply without a result is no success: " << none;
    }

    const SJudged nothing = Judge(0, "", false);
    EXPECT_FALSE(nothing.ok);
    EXPECT_EQ(nothing.error.GetErrorId(), kMessageNotSent) << "failure without another message";
}

TEST(ImportReply, ErrorsOfTheRequestAreNotRepeated)
{
    CError error;
    // Stands for an error the request itself has already reported. The count must stay at 1, as
    // the general "not sent" message is added just when there is no other.
    error.AddError(10575);
    EXPECT_FALSE(EvaluateImportReply(false, 0, {}, error, 0));
    EXPECT_EQ(error.GetErrorCount(), 1u);
}

TEST(ImportReply, ElementTexts)
{
    // Blanks and attributes may follow the element's name. Absent, self-closed and unclosed
    // elements all give an empty text, so a caller cannot tell them apart.
    EXPECT_EQ(GetXmlElementText("log", "<a><log >text</log></a>"), "text");
    EXPECT_EQ(GetXmlElementText("log", "<a><log  /></a>"), "");
    EXPECT_EQ(GetXmlElementText("log", "<a><log a=\"1\">x</log>"), "x");
    EXPECT_EQ(GetXmlElementText("log", "<a>nothing</a>"), "");
    EXPECT_EQ(GetXmlElementText("log", "<a><log>unclosed"), "");
    // A page counts as HTML when it has a body as well; the <html> tag alone is not enough.
    EXPECT_TRUE(IsHtmlPage("<html><body>"));
    EXPECT_FALSE(IsHtmlPage("<html>no body"));
}

TEST(ImportRequest, KeyAndNamespaceAreEscapedAndHeadersHoldOneLineEach)
{
    // The key goes into element text and the namespace into an attribute value, so the quotes in
    // "urn:\"x\"/" must become &quot; or they would end the attribute early.
    const std::string request = BuildImportRequest("QUJD", "en:ImportQV3MimeEmail:a<b>&c", "urn:\"x\"/");
    EXPECT_EQ(request,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
              "  <soap:Body>\n"
              "    <Import xmlns=\"urn:&quot;x&quot;/\">\n"
              "      <key>en:ImportQV3MimeEmail:a&lt;b&gt;&amp;c</key>\n"
              "      <data>QUJD</data>\n"
              "    </Import>\n"
              "  </soap:Body>\n"
              "</soap:Envelope>\n");
    // The CR LF inside the namespace becomes one blank. Left as it was, "X: y/" would become a
    // header line of its own, since the lines are separated by line feeds.
    EXPECT_EQ(BuildImportHeaders("http://example.org/\r\nX: y/"),
              "Content-Type: text/xml; charset=utf-8\nSOAPAction: \"http://example.org/ X: y/Import\"");
}

TEST(ImportRequest, WithoutServiceAddressNothingIsSent)
{
    CError error;
    const CSendMail::Attachment body(nullptr, nullptr, nullptr, false, "report", 0, false);
    EXPECT_FALSE(SendMimeMail(error, "me@example.org", "bugs@example.org", "Bug", body, {}));
    EXPECT_EQ(error.GetErrorId(), kMessageNoImportService);
    // One error in total: the missing address is reported, and no general failure is added on top.
    EXPECT_EQ(error.GetErrorCount(), 1u);
}

TEST(ImportRequest, AMailTravelsToTheServiceAndIsProcessed)
{
    if (!Testing::CHttpsTestServer::Available()) GTEST_SKIP() << "python3 or openssl is not installed";
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    Testing::CHttpsTestServer server;
    ASSERT_TRUE(server.Start()) << server.Why();
    CServiceSettingsScope settings;
    // The address, the namespace and the CA file are all set here, as the sending reads them from
    // the service settings rather than from its arguments.
    settings.Set(kImportUrlValue, server.Address());
    settings.Set(kImportNamespaceValue, "http://example.org/services/");
    settings.Set(kExtraCaFileValue, server.CaFile());

    CError error;
    const CSendMail::Attachment body(nullptr, nullptr, nullptr, false, "report", 0, false);
    EXPECT_TRUE(SendMimeMail(error, "me@example.org", "bugs@example.org", "Bug", body, {})) << error.GetErrorText();
    EXPECT_FALSE(error.HasErrors());
    ASSERT_EQ(error.GetWarningCount(), 1u) << "the service's log";
    // The server puts what it received into its log, which comes back as a warning. This shows
    // both that the action is the namespace plus "Import" and that the key ends with the
    // recipient's address.
    EXPECT_STREQ(error.GetWarningText(0),
              CMessageText(kMessageServiceLog,
                           "action=\"http://example.org/services/Import\" key=en:ImportQV3MimeEmail:bugs@example.org")
                  .c_str());
}
