/*
 * Tests the bug report from its text and XML forms through its files to its sending. The first
 * tests compare whole reports built from FixedSections, so a changed line end or field order fails
 * them. The next ones look at what is left in the report folder with keep unsent on and off. The
 * BugReportSend tests post to a local HTTPS server and read its import log to see what arrived and
 * for which mailbox. They are skipped where that server cannot run.
 */
#include "BugReportFixture.h"
#include "ServiceSettingsScope.h"

#include "app/services/ImportService.h"
#include "app/services/ProductIdentification.h"
#include "platform/http/tests/HttpsTestServer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <regex>

namespace {

// The line of 150 dashes that GetText puts between the description and the sections, with its line
// ends.
const std::string kSeparator = "\r\n" + std::string(150, '-') + "\r\n";

class BugReport : public CBugReportFixture {
protected:
    // A report filled in as by a user: SetCrashData is not called, so no crash part may appear in
    // it.
    static CBugReport MenuReport()
    {
        CBugReport report(FixedSections());
        report.fullName = "Ann Example";
        report.email = "ann@example.org";
        report.problemType = "Problem";
        report.description = "It hangs.";
        return report;
    }

    // Asked for at run time, so the expected texts hold whatever product ID this installation has.
    const std::string m_product = GetProductIdentification(true, 2);
};

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(BugReport, MenuReportTextAndXmlHaveNoCrashPart)
{
    const CBugReport report = MenuReport();
    EXPECT_EQ(report.GetText(false),
              "Full name:\r\nAnn Example\r\n\r\nEmail address:\r\nann@example.org\r\n\r\nProblem type:\r\nProblem"
              "\r\n\r\nProductID:\r\n" + m_product + "\r\n\r\nDescription:\r\nIt hangs.\r\n" + kSeparator +
                  "languageCode: en\r\n" + kSeparator + "Filename: /opt/zeb3\r\n" + kSeparator + "Processors: 4\r\n");
    // A description without special characters stands in its element as it is; compare the CDATA
    // form in CrashReportTextAndXml.
    EXPECT_EQ(report.GetXml("bugReport"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<bugReport>\r\n"
              "<fullName>Ann Example</fullName>\r\n<email>ann@example.org</email>\r\n<bugType>Problem</bugType>\r\n"
              "<productID>" + m_product + "</productID>\r\n<bugDescription>\r\nIt hangs.</bugDescription>\r\n"
              "<applicationState>\r\n<languageCode>en</languageCode>\r\n</applicationState>\r\n"
              "<versionInformation>\r\n</versionInformation>\r\n<systemInformation>\r\n</systemInformation>\r\n"
              "</bugReport>\r\n");
    EXPECT_FALSE(report.HasCrashData());
}

TEST_F(BugReport, WithoutSystemInformationItsSectionIsLeftOut)
{
    CBugReport report = MenuReport();
    report.includeSystemInformation = false;
    EXPECT_EQ(report.GetText(false).find("Processors"), std::string::npos);
    EXPECT_EQ(report.GetXml(nullptr).find("systemInformation"), std::string::npos);
    // A null root name leaves out the XML declaration and the root element. rfind from position 0
    // matches at the start of the text and nowhere else.
    EXPECT_EQ(report.GetXml(nullptr).rfind("<fullName>", 0), 0u) << "no declaration and no root";
}

TEST_F(BugReport, CrashReportTextAndXml)
{
    const std::filesystem::path record = MakeRecord();
    CBugReport report(FixedSections());
    report.fullName = "Ann";
    // The "]]>" would end a CDATA section early. The XML form therefore closes the section after
    // "]]" and opens a new one that begins with ">", so a reader joins both parts to the original
    // text.
    report.description = "First line\nsecond ]]> third";
    report.SetCrashData("SaveImage", record.string(), "ACCESS_VIOLATION", reinterpret_cast<const void*>(0x1234));
    // SetCrashData sets the problem type itself; the test has not filled it in.
    EXPECT_EQ(report.problemType, "Bug");
    EXPECT_EQ(report.GetDumpPath(), record.string()) << "keep unsent is off: the record stays";
    // With true, the text ends after the dump line and carries none of the three sections. The
    // e-mail address was left empty, but its heading and blank line remain.
    EXPECT_EQ(report.GetText(true),
              "Full name:\r\nAnn\r\n\r\nEmail address:\r\n\r\n\r\nProblem type:\r\nBug\r\n\r\nProductID:\r\n" +
                  m_product + "\r\n\r\nDescription:\r\nFirst line\nsecond ]]> third\r\n\r\nActivity: SaveImage"
                  "\r\nExceptionCode: ACCESS_VIOLATION\r\nIP: 0x1234\r\nDump filename: " + report.GetDumpFileName() +
                  " (" + record.string() + ")\r\n");
    EXPECT_EQ(report.GetXml("bugReport"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<bugReport>\r\n"
              "<fullName>Ann</fullName>\r\n<email></email>\r\n<bugType>Bug</bugType>\r\n"
              "<productID>" + m_product + "</productID>\r\n<bugDescription>\r\n"
              "<![CDATA[First line\nsecond ]]]]><![CDATA[> third]]></bugDescription>\r\n"
              "<exception>\n\t<activity>SaveImage</activity>\n\t<exceptionCode>ACCESS_VIOLATION</exceptionCode>\n"
              "\t<IP>0x1234</IP>\n</exception>\n"
              "<applicationState>\r\n<languageCode>en</languageCode>\r\n</applicationState>\r\n"
              "<versionInformation>\r\n</versionInformation>\r\n<systemInformation>\r\n</systemInformation>\r\n"
              "</bugReport>\r\n");
}

TEST_F(BugReport, NamesShareOneStampAndNeverCollide)
{
    // Both reports get the same time, so the time stamp cannot be what tells their names apart.
    const std::time_t now = std::time(nullptr);
    const CBugReport first(FixedSections(), now);
    const CBugReport second(FixedSections(), now);
    const std::regex name("BUG[0-9]{14}-[0-9]+-[0-9]+\\.xml");
    EXPECT_TRUE(std::regex_match(first.GetXmlFileName(), name)) << first.GetXmlFileName();
    EXPECT_NE(first.GetXmlFileName(), second.GetXmlFileName());
    // Taking off the four characters of ".xml" leaves the stem that the XML file and the dump copy
    // share.
    EXPECT_EQ(first.GetDumpFileName(), first.GetXmlFileName().substr(0, first.GetXmlFileName().size() - 4) + ".dmp");
    EXPECT_EQ(first.GetReportFolder(), Folder());
}

TEST_F(BugReport, KeepUnsentCopiesTheRecordPrivatelyAndSavesTheXml)
{
    // Set before the report is made and before SetCrashData, which goes by it when it decides
    // whether to copy the record.
    SetOptOut(kSaveUnsentBugReportName, 1);
    const std::filesystem::path record = MakeRecord("activity: Test\nmodules:\n");
    CBugReport report(FixedSections());
    ASSERT_TRUE(report.KeepsUnsent());
    report.SetCrashData("Test", record.string(), "UNKNOWN", nullptr);
    // The dump path now names the copy in the report folder, and no longer the record that was
    // passed in.
    EXPECT_EQ(report.GetDumpPath(), (Folder() / report.GetDumpFileName()).string());
    EXPECT_FALSE(std::filesystem::exists(record)) << "the copy replaces the record";
    EXPECT_EQ(ReadFile(report.GetDumpPath()), "activity: Test\nmodules:\n");
    ASSERT_TRUE(report.SaveUnsent());
    for (const std::string& name : {report.GetDumpFileName(), report.GetXmlFileName()}) {
        struct stat st {};
        ASSERT_EQ(::stat((Folder() / name).c_str(), &st), 0) << name;
        // Only the owner may read or write the two files, since a report holds the user's name and
        // address. The mask drops the file type bits from the mode.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    EXPECT_EQ(ReadFile(Folder() / report.GetXmlFileName()), report.GetXml("bugReport"));
    // The record is already gone, so deleting the copy and the XML leaves the folder empty.
    report.DeleteFiles();
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(BugReport, SavingFollowsNoLink)
{
    SetOptOut(kSaveUnsentBugReportName, 1);
    CBugReport report(FixedSections());
    std::filesystem::create_directories(Folder());
    const std::filesystem::path target = m_temp / "elsewhere.txt";
    std::ofstream(target) << "keep";
    // The link takes the very name under which SaveUnsent will write. Writing through it would
    // replace "keep" in the target; the link itself has to give way to a regular file.
    std::filesystem::create_symlink(target, Folder() / report.GetXmlFileName());
    ASSERT_TRUE(report.SaveUnsent());
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(Folder() / report.GetXmlFileName()));
}

TEST_F(BugReport, WithoutKeepUnsentNothingIsWritten)
{
    const std::filesystem::path record = MakeRecord();
    CBugReport report(FixedSections());
    report.SetCrashData("Test", record.string(), "UNKNOWN", nullptr);
    // Without the opt-out value SaveUnsent returns false, and the record stays as the one file in
    // the folder, under its own name.
    EXPECT_FALSE(report.SaveUnsent());
    EXPECT_EQ(FolderNames(), std::set<std::string>{record.filename().string()});
}

// Sending to the loopback import service, with keep unsent on.
class BugReportSend : public BugReport {
protected:
    // The checks sit here and not in a constructor because a skip or a failed ASSERT in SetUp
    // keeps the test body from running. The no_proxy value makes requests to the loopback address
    // go straight to the server even where a proxy is configured.
    void SetUp() override
    {
        if (!Testing::CHttpsTestServer::Available()) GTEST_SKIP() << "python3 or openssl is not installed";
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ASSERT_TRUE(m_server.Start()) << m_server.Why();
        m_settings.Set(kImportNamespaceValue, "http://example.org/services/");
        // The test server's certificate comes from its own authority, which the client has to be
        // told about before HTTPS succeeds.
        m_settings.Set(kExtraCaFileValue, m_server.CaFile());
        m_settings.Set(kBugReportMailboxValue, "bugs@example.org");
        m_settings.Set(kSuggestionMailboxValue, "ideas@example.org");
        SetOptOut(kSaveUnsentBugReportName, 1);
    }

    // Sends a crash report to the service at that base address; the report's file names.
    std::set<std::string> SendCrashReport(const std::string& base, bool expectSent)
    {
        // Set for each call, so one test can send to several addresses in turn.
        m_settings.Set(kImportUrlValue, base);
        CBugReport report(FixedSections());
        report.SetCrashData("Test", MakeRecord().string(), "UNKNOWN", nullptr);
        Vantor::CError error;
        EXPECT_EQ(report.Send(error), expectSent) << error.GetErrorText();
        // A failed send must also explain itself in error, and a successful one must leave it
        // empty.
        EXPECT_EQ(error.HasErrors(), !expectSent);
        return {report.GetXmlFileName(), report.GetDumpFileName()};
    }

    // Reads the server's log again at each call, one entry per line, oldest first. No log file
    // means no imports.
    std::vector<std::string> Imports()
    {
        std::ifstream in(m_server.DocRoot() / "imports.log");
        std::vector<std::string> keys;
        for (std::string line; std::getline(in, line);) keys.push_back(line);
        return keys;
    }

    Testing::CHttpsTestServer m_server;
    CServiceSettingsScope m_settings;
};

TEST_F(BugReportSend, FailureKeepsTheXmlAndTheRecordCopy)
{
    // The first address fails at the connection, as no server is expected on port 1. The second
    // reaches the running server but still has to count as not sent.
    for (const std::string& base : {std::string("https://127.0.0.1:1"), m_server.Address() + "/noresult"}) {
        const std::set<std::string> names = SendCrashReport(base, false);
        for (const std::string& name : names) EXPECT_TRUE(FolderNames().count(name)) << base << " " << name;
    }
    // The copies have replaced the original records, so two times two files remain.
    EXPECT_EQ(FolderNames().size(), 4u) << "two reports, each with its XML and record copy";
}

TEST_F(BugReportSend, SuccessDeletesTheXmlAndTheRecordCopy)
{
    SendCrashReport(m_server.Address(), true);
    EXPECT_TRUE(FolderNames().empty());
    ASSERT_EQ(Imports().size(), 1u);
    EXPECT_EQ(Imports()[0], "en:ImportQV3MimeEmail:bugs@example.org");
}

TEST_F(BugReportSend, SuggestionsInAnyCaseGoToTheSuggestionMailbox)
{
    m_settings.Set(kImportUrlValue, m_server.Address());
    m_settings.Set(kCrashReportMailboxValue, "crashes@example.org");
    const struct {
        const char* type;
        bool crash;
        const char* mailbox;
    } cases[] = {
        {"SuGGestion", false, "ideas@example.org"},
        {"Problem", false, "bugs@example.org"},
        {"Bug", true, "crashes@example.org"},
    };
    for (const auto& c : cases) {
        CBugReport report(FixedSections());
        if (c.crash) report.SetCrashData("Test", MakeRecord().string(), "UNKNOWN", nullptr);
        // Comes after SetCrashData, which would otherwise overwrite the type with "Bug".
        report.problemType = c.type;
        Vantor::CError error;
        EXPECT_TRUE(report.Send(error)) << error.GetErrorText();
        // Stops the test before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(Imports().empty());
        // The log grows with each case, so the last line belongs to the report just sent.
        EXPECT_EQ(Imports().back(), std::string("en:ImportQV3MimeEmail:") + c.mailbox) << c.type;
    }
}

TEST_F(BugReportSend, TwoReportsInOneSecondKeepTheirOwnFiles)
{
    m_settings.Set(kImportUrlValue, "https://127.0.0.1:1");
    const std::time_t now = std::time(nullptr);
    std::set<std::string> expected;
    for (int i = 0; i < 2; ++i) {
        // Same second, same process: only the rest of the name can keep the files apart.
        CBugReport report(FixedSections(), now);
        report.SetCrashData("Test", MakeRecord("record " + std::to_string(i)).string(), "UNKNOWN", nullptr);
        Vantor::CError error;
        EXPECT_FALSE(report.Send(error));
        // The different record texts show that this report's dump path leads to its own record.
        EXPECT_EQ(ReadFile(report.GetDumpPath()), "record " + std::to_string(i));
        expected.insert({report.GetXmlFileName(), report.GetDumpFileName()});
    }
    EXPECT_EQ(FolderNames(), expected);
}
