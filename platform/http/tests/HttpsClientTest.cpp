#include "platform/http/HttpsClient.h"

#include "HttpsTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

class HttpsClient : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        if (!Testing::CHttpsTestServer::Available()) return;
        s_server = std::make_unique<Testing::CHttpsTestServer>();
        s_started = s_server->Start();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!Testing::CHttpsTestServer::Available()) GTEST_SKIP() << "python3 or openssl is not installed";
        ASSERT_TRUE(s_started) << s_server->Why();
    }

    static SHttpsRequest Request(const std::string& path)
    {
        SHttpsRequest request;
        request.url = s_server->Address() + path;
        request.extraCaFile = s_server->CaFile();
        request.idleTimeout = 5s;
        return request;
    }

    static std::unique_ptr<Testing::CHttpsTestServer> s_server;
    static bool s_started;
};

std::unique_ptr<Testing::CHttpsTestServer> HttpsClient::s_server;
bool HttpsClient::s_started = false;

} // namespace

TEST(HttpsAddress, OnlyHttpsWithAHostAndNoBlanksOrControlCharacters)
{
    EXPECT_TRUE(IsHttpsAddress("https://example.org/a?b=c"));
    EXPECT_TRUE(IsHttpsAddress("HTTPS://example.org"));
    for (const char* bad : {"http://example.org", "file:///etc/passwd", "https://", "https:///path", "ftp://x",
                            "https://exa mple.org", "https://example.org/\r\nX: y", "https://example.org/\t", ""})
        EXPECT_FALSE(IsHttpsAddress(bad)) << bad;
}

TEST(HttpsAddress, PlainHttpIsRefusedBeforeAnyConnection)
{
    SHttpsRequest request;
    request.url = "http://127.0.0.1:9/";
    const SHttpsReply reply = PerformHttpsRequest(request);
    EXPECT_EQ(reply.failure, EHttpsFailure::NotHttps);
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.errorText.empty());
}

TEST(HttpsAddress, ASilentPeerTimesOut)
{
    // A listening socket that never accepts: the kernel completes the connection, nobody speaks TLS.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    SHttpsRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    request.idleTimeout = 1s;
    const auto start = std::chrono::steady_clock::now();
    const SHttpsReply reply = PerformHttpsRequest(request);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(listener);
    EXPECT_EQ(reply.failure, EHttpsFailure::TimedOut) << reply.errorText;
    EXPECT_LT(took, 10s) << "the time-out holds";
}

TEST(HttpsAddress, AMissingExtraCaFileFails)
{
    SHttpsRequest request;
    request.url = "https://127.0.0.1:9/";
    request.extraCaFile = "/no/such/ca.pem";
    EXPECT_EQ(PerformHttpsRequest(request).failure, EHttpsFailure::CaFile);
}

TEST_F(HttpsClient, GetReadsStatusReasonAndBody)
{
    const SHttpsReply reply = PerformHttpsRequest(Request("/status/200"));
    EXPECT_EQ(reply.failure, EHttpsFailure::None) << reply.errorText;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.reason, "OK");
    EXPECT_EQ(reply.body, "status 200");

    const SHttpsReply missing = PerformHttpsRequest(Request("/status/404"));
    EXPECT_EQ(missing.failure, EHttpsFailure::None) << "a reply of any status is a reply";
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.reason, "Not Found");
}

TEST_F(HttpsClient, PostSendsHeadersBodyAndUserAgent)
{
    SHttpsRequest request = Request("/echo");
    request.post = true;
    request.headers = {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"urn:x/Import\""};
    request.body = "<a>body</a>";
    const SHttpsReply reply = PerformHttpsRequest(request);
    ASSERT_EQ(reply.failure, EHttpsFailure::None) << reply.errorText;
    EXPECT_NE(reply.body.find("User-Agent: ZEB\n"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("SOAPAction: \"urn:x/Import\"\n"), std::string::npos);
    EXPECT_NE(reply.body.find("Content-Type: text/xml; charset=utf-8\n"), std::string::npos);
    EXPECT_EQ(reply.body.substr(reply.body.size() - 11), "<a>body</a>");
}

TEST_F(HttpsClient, ChunkedAndUnsizedBodiesAreReadToTheirEnd)
{
    constexpr size_t size = 2u << 20;
    const SHttpsReply chunked = PerformHttpsRequest(Request("/chunked/" + std::to_string(size)));
    ASSERT_EQ(chunked.failure, EHttpsFailure::None) << chunked.errorText;
    ASSERT_EQ(chunked.body.size(), size);
    bool intact = true;
    for (size_t i = 0; i < size && intact; ++i) intact = static_cast<unsigned char>(chunked.body[i]) == i % 251;
    EXPECT_TRUE(intact);

    const SHttpsReply unsized = PerformHttpsRequest(Request("/nolength"));
    EXPECT_EQ(unsized.failure, EHttpsFailure::None) << unsized.errorText;
    EXPECT_EQ(unsized.body, "read to the end");
}

TEST_F(HttpsClient, BodiesOverTheCapFail)
{
    SHttpsRequest request = Request("/chunked/100000");
    request.maxBodyBytes = 65536;
    const SHttpsReply reply = PerformHttpsRequest(request);
    EXPECT_EQ(reply.failure, EHttpsFailure::BodyTooLarge);
    EXPECT_TRUE(reply.body.empty());
}

TEST_F(HttpsClient, RedirectsOnlyToHttps)
{
    const SHttpsReply followed = PerformHttpsRequest(Request("/redirect-https"));
    EXPECT_EQ(followed.failure, EHttpsFailure::None) << followed.errorText;
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "status 200");

    const SHttpsReply refused = PerformHttpsRequest(Request("/redirect-http"));
    EXPECT_EQ(refused.failure, EHttpsFailure::Redirect) << refused.errorText;
    EXPECT_EQ(refused.status, 0);
}

TEST_F(HttpsClient, UntrustedCertificateIsRefused)
{
    SHttpsRequest request = Request("/status/200");
    request.extraCaFile.clear();
    const SHttpsReply reply = PerformHttpsRequest(request);
    EXPECT_EQ(reply.failure, EHttpsFailure::Transport);
    EXPECT_FALSE(reply.errorText.empty());
}

TEST_F(HttpsClient, CertificateForAnotherHostIsRefused)
{
    Testing::CHttpsTestServer other;
    ASSERT_TRUE(other.Start("DNS:other.example")) << other.Why();
    SHttpsRequest request;
    request.url = other.Address() + "/status/200";
    request.extraCaFile = other.CaFile();
    const SHttpsReply reply = PerformHttpsRequest(request);
    EXPECT_EQ(reply.failure, EHttpsFailure::Transport) << "trusted, but not for 127.0.0.1";
}

TEST_F(HttpsClient, AStalledReplyTimesOut)
{
    SHttpsRequest request = Request("/stall");
    request.idleTimeout = 1s;
    const SHttpsReply reply = PerformHttpsRequest(request);
    EXPECT_EQ(reply.failure, EHttpsFailure::TimedOut) << reply.errorText;
    EXPECT_TRUE(reply.body.empty());
}
