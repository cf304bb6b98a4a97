// The context help table and opening help pages through a fake desktop opener.
#include "app/services/HelpTopics.h"
#include "engine/foundation/Error.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HelpTopic, IdsMapToTheirPagesAndOthersToNone)
{
    // The ids around 262144 to 262165 check both edges of that range: one below and one above must
    // give no page. The blank before the dot in "MenuImagesZoomOut .htm" belongs to the file name,
    // and a test below depends on it.
    const struct {
        uint32_t id;
        const char* page;
    } cases[] = {
        {123137, "GUIContextHelp/MenuFileOpenProject.htm"},
        {98327, "GUIContextHelp/MenuImagesZoomOut .htm"},
        {387099, "GUIContextHelp/TheToolBar.htm"},
        {262144, "ZebHelpStartPage.htm"}, // the first and last non-client ids
        {262165, "ZebHelpStartPage.htm"},
        {262166, nullptr},
        {262143, nullptr},
        {0, nullptr},
        {98349, nullptr},
    };
    for (const auto& c : cases) {
        const char* page = GetHelpTopic(c.id);
        if (!c.page) EXPECT_EQ(page, nullptr) << c.id;
        else EXPECT_STREQ(page, c.page) << c.id;
    }
}

// A help folder with a few pages and an opener that writes its arguments into a file.
class HelpPageTest : public ::testing::Test {
protected:
    HelpPageTest()
    {
        help = root.Path() / "help";
        for (const char* page : {"ZebHelpStartPage.htm", "GUIContextHelp/MenuImagesZoomOut .htm",
                                 "ControllingZebFromAnotherApplication/CallingZebFromCommandLine.htm"}) {
            // Two of the pages lie in subfolders, and an ofstream does not create missing folders.
            fs::create_directories((help / page).parent_path());
            std::ofstream(help / page) << "<html></html>";
        }
        const fs::path bin = root.Path() / "bin";
        fs::create_directories(bin);
        opener = bin / "xdg-open";
        arguments = root.Path() / "arguments";
        // Comes last because the script is written to opener and has the path in arguments built
        // into it.
        WriteOpener(0);
    }
    bool Show(const std::string& page, Vantor::CError& report) { return ShowHelpPageIn(help, page, report, opener); }

    void WriteOpener(int status)
    {
        // The script prints one argument per line, so an address split in two would show up as two
        // lines. Its '>' replaces the file on each run, so Opened() gives the last call alone. The
        // temporary stream is closed at the end of the statement, before the file is made
        // executable.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << arguments.string()
                              << "'\nexit " << status << "\n";
        ::chmod(opener.c_str(), 0755);
    }
    std::string Opened() const
    {
        std::ifstream in(arguments);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Url(const std::string& page) const { return "file://" + (help / page).string(); }

    Testing::CTempFolder root;
    fs::path help;
    fs::path opener;
    fs::path arguments;
};

TEST_F(HelpPageTest, TheOpenerGetsOneFileAddressWithTheAnchor)
{
    Vantor::CError report;
    ASSERT_TRUE(Show(kHelpCommandLinePage, report)) << report.GetErrorText();
    // The single line feed at the end shows that the opener got exactly one argument, with the
    // anchor still attached to the address.
    EXPECT_EQ(Opened(), Url("ControllingZebFromAnotherApplication/CallingZebFromCommandLine.htm") + "#syntax\n");
}

TEST_F(HelpPageTest, BlanksAreEncodedAndMissingPagesOpenTheStartPage)
{
    Vantor::CError report;
    // The topic table holds pages without a leading slash, but showing a page needs one:
    // "no-slash.htm" below falls back to the start page.
    ASSERT_TRUE(Show(std::string("/") + GetHelpTopic(98327), report));
    EXPECT_EQ(Opened(), Url("GUIContextHelp/MenuImagesZoomOut%20.htm") + "\n");
    // A page that does not exist, a path that climbs out of the help folder and a name without a
    // slash all count as success and open the start page. The "#top" of the first is dropped along
    // with its page.
    for (const char* page : {"/GUIContextHelp/MenuFileExit.htm#top", "/../outside.htm", "no-slash.htm"}) {
        ASSERT_TRUE(Show(page, report)) << page;
        EXPECT_EQ(Opened(), Url("ZebHelpStartPage.htm") + "\n") << page;
    }
}

TEST_F(HelpPageTest, AFailingOpenerIsReportedWithTheAddress)
{
    WriteOpener(3);
    Vantor::CError report;
    EXPECT_FALSE(Show(kHelpStartPage, report));
    ASSERT_TRUE(report.HasErrors());
    EXPECT_EQ(report.GetErrorIdAt(0), kMessageHelpNotOpened);
    EXPECT_NE(std::string(report.GetErrorText()).find(Url("ZebHelpStartPage.htm")), std::string::npos);

    // Without the program at all the result must be the same as with a non-zero exit status. A
    // fresh error object keeps the earlier failure from satisfying the check.
    fs::remove(opener);
    Vantor::CError missing;
    EXPECT_FALSE(Show(kHelpStartPage, missing));
    EXPECT_TRUE(missing.HasErrors());
}

} // namespace
