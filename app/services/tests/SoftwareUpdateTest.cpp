#include "app/services/SoftwareUpdate.h"

#include "ServiceSettingsScope.h"
#include "app/services/ProductIdentification.h"
#include "platform/http/tests/HttpsTestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

TEST(SoftwareUpdateReply, TheUriChildOfTheRoot)
{
    const struct {
        const char* reply;
        const char* uri;
    } cases[] = {
        {"<update><uri>https://example.org/new</uri></update>", "https://example.org/new"},
        {"<update><version>4</version><uri>https://example.org/a</uri><x/></update>", "https://example.org/a"},
        {"<update><group><uri>https://example.org/deep</uri></group></update>", ""},
        {"<update><uri>https://example.org/1</uri><uri>https://example.org/2</uri></update>", "https://example.org/2"},
        {"<update><uri>line one\nline two</uri></update>", "line one\r\nline two"},
        {"<other><uri>https://example.org/new</uri></other>", ""},
        {"<update><uri>https://example.org/new</uri>", ""},
        {"<update/>", ""},
        {"not xml", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSoftwareUpdateReply(c.reply), c.uri) << c.reply;
}

TEST(SoftwareUpdateReply, WrongRootStopsTheParseWithItsMessage)
{
    Vantor::CError errors;
    SoftwareUpdateDocumentHandler handler(errors);
    std::istringstream stream("<other><uri>https://example.org/x</uri></other>");
    EXPECT_FALSE(Vantor::ParseXmlDocument(stream, handler));
    EXPECT_EQ(errors.GetErrorId(), 10162);
    EXPECT_TRUE(handler.GetUri().empty());
}

TEST(SoftwareUpdatePath, NamesTheBuildLanguageAndTwoPartVersion)
{
    EXPECT_EQ(GetSoftwareUpdatePath(), "/services/update/" + GetProductIdentification(true, 1) + ".xml");
    EXPECT_EQ(EscapeUrlPathSegment("zeb3EN-3-5"), "zeb3EN-3-5");
    EXPECT_EQ(EscapeUrlPathSegment("a b/../?#%"), "a%20b%2F..%2F%3F%23%25");
}

TEST(SoftwareUpdateCheck, NoAddressMeansNoUpdate)
{
    std::string uri = "stale";
    EXPECT_FALSE(CheckForSoftwareUpdate(uri));
    EXPECT_TRUE(uri.empty());
}

namespace {

class SoftwareUpdateServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Testing::CHttpsTestServer::Available()) GTEST_SKIP() << "python3 or openssl is not installed";
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ASSERT_TRUE(m_server.Start()) << m_server.Why();
        m_settings.Set(kUpdateUrlValue, m_server.Address() + "/site");
        m_settings.Set(kExtraCaFileValue, m_server.CaFile());
    }

    void Publish(const std::string& reply)
    {
        const std::filesystem::path file = m_server.DocRoot() / ("site" + GetSoftwareUpdatePath());
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << reply;
    }

    Testing::CHttpsTestServer m_server;
    CServiceSettingsScope m_settings;
};

} // namespace

TEST_F(SoftwareUpdateServer, TheServiceNamesANewerVersion)
{
    Publish("<?xml version=\"1.0\"?>\n<update>\n  <uri>https://example.org/download</uri>\n</update>\n");
    std::string uri;
    EXPECT_TRUE(CheckForSoftwareUpdate(uri));
    EXPECT_EQ(uri, "https://example.org/download");
}

TEST_F(SoftwareUpdateServer, AMissingFileMeansNoUpdate)
{
    std::string uri;
    EXPECT_FALSE(CheckForSoftwareUpdate(uri)) << "404";
    EXPECT_TRUE(uri.empty());
}

TEST_F(SoftwareUpdateServer, OnlyHttpsAddressesAreOffered)
{
    for (const char* address : {"http://example.org/download", "file:///usr/bin/xterm", "https://example.org/a b",
                                "javascript:alert(1)", "-e https://example.org"}) {
        Publish(std::string("<update><uri>") + address + "</uri></update>");
        std::string uri;
        EXPECT_FALSE(CheckForSoftwareUpdate(uri)) << address;
        EXPECT_TRUE(uri.empty()) << address;
    }
}

TEST_F(SoftwareUpdateServer, AnHttpServiceAddressIsRefused)
{
    Publish("<update><uri>https://example.org/download</uri></update>");
    m_settings.Set(kUpdateUrlValue, "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/site");
    std::string uri;
    EXPECT_FALSE(CheckForSoftwareUpdate(uri));
    m_settings.Set(kUpdateUrlValue, "file:///");
    EXPECT_FALSE(CheckForSoftwareUpdate(uri));
}
