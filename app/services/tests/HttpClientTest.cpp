/*
 * Checks HTTPS requests against a local test server, and the splitting of header lines without
 * one. The fixture starts the server and registers its CA file in the service settings before each
 * request test, and skips the test where the needed tools are not installed. The tests then
 * compare the returned flag, the status, the reply bytes and the error object, which must agree
 * with each other.
 */
#include "app/services/HttpClient.h"

#include "ServiceSettingsScope.h"
#include "platform/http/tests/HttpsTestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also keeps the test body from running, so no test sees a server that
        // was not started.
        if (!Testing::CHttpsTestServer::Available()) GTEST_SKIP() << "python3 or openssl is not installed";
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ASSERT_TRUE(m_server.Start()) << m_server.Why();
        // The client accepts the server's certificate because of this entry; the test of refused
        // certificates clears it again.
        m_settings.Set(kExtraCaFileValue, m_server.CaFile());
    }

    Testing::CHttpsTestServer m_server;
    CServiceSettingsScope m_settings;
    // The reply and the status (99) start with values no request would give, so a call that leaves
    // its outputs untouched is noticed.
    std::vector<char> m_reply{'x'};
    Vantor::CError m_error;
    uint32_t m_status = 99;
};

std::string Text(const std::vector<char>& reply)
{
    EXPECT_FALSE(reply.empty());
    // For an empty reply the value 1 is compared instead of calling back(), which would be
    // undefined, so the check fails in an orderly way.
    EXPECT_EQ(reply.empty() ? 1 : reply.back(), '\0') << "the body ends with a NUL";
    return reply.empty() ? std::string() : std::string(reply.data(), reply.size() - 1);
}

} // namespace

TEST_F(HttpClientTest, GetGivesTheBodyAndANul)
{
    EXPECT_TRUE(HttpGet(m_server.Address(), "/status/200", {}, m_reply, m_error, m_status));
    EXPECT_EQ(m_status, 200u);
    EXPECT_EQ(Text(m_reply), "status 200");
    EXPECT_FALSE(m_error.HasErrors());
}

TEST_F(HttpClientTest, NotFoundFailsWithStatusAndReasonAndNoBody)
{
    EXPECT_FALSE(HttpGet(m_server.Address(), "/status/404", {}, m_reply, m_error, m_status));
    EXPECT_EQ(m_status, 404u);
    EXPECT_TRUE(m_reply.empty());
    ASSERT_EQ(m_error.GetErrorCount(), 1u);
    EXPECT_EQ(m_error.GetErrorId(), kMessageHttpStatus);
    EXPECT_STREQ(m_error.GetErrorText(0), Vantor::CMessageText(kMessageHttpStatus, "404", "Not Found").c_str());
}

TEST_F(HttpClientTest, AFaultReplyToAPostKeepsItsBody)
{
    EXPECT_FALSE(HttpPost(m_server.Address(), "/fault", "Content-Type: text/xml", "<x/>", m_reply, m_error, m_status));
    EXPECT_EQ(m_status, 500u);
    // In contrast to the 404 above, the body survives the failure, so that a caller can read the
    // service's fault text from it.
    EXPECT_NE(Text(m_reply).find("<faultstring>Server was unable to process request.</faultstring>"), std::string::npos);
    EXPECT_EQ(m_error.GetErrorId(), kMessageHttpStatus);
}

TEST_F(HttpClientTest, RefusedAddressesAndCertificatesFailWithTheReason)
{
    EXPECT_FALSE(HttpGet("http://127.0.0.1:" + std::to_string(m_server.Port()), "/status/200", {}, m_reply, m_error,
                         m_status));
    // No answer arrived, so the status is set to 0 and not left at the initial 99.
    EXPECT_EQ(m_status, 0u);
    EXPECT_TRUE(m_reply.empty());
    EXPECT_EQ(m_error.GetErrorId(), kMessageRequestFailed);

    Vantor::CError untrusted;
    m_settings.Set(kExtraCaFileValue, "");
    EXPECT_FALSE(HttpGet(m_server.Address(), "/status/200", {}, m_reply, untrusted, m_status));
    EXPECT_EQ(untrusted.GetErrorId(), kMessageRequestFailed);
    EXPECT_NE(std::string(untrusted.GetErrorText(0)).find(m_server.Address()), std::string::npos);
}

TEST(HttpHeaders, LinesSplitOnLineFeedsWithoutCarriageReturns)
{
    // The carriage returns before a line feed and at the very end are dropped, and the empty line
    // between B and C gives no entry.
    EXPECT_EQ(SplitHeaderLines("A: 1\nB: 2\r\n\nC: 3\r"), (std::vector<std::string>{"A: 1", "B: 2", "C: 3"}));
    EXPECT_TRUE(SplitHeaderLines({}).empty());
}
