// The help pages of the source tree against the help topic table: every topic the program opens
// has its page, the page names the window it explains (a command's menu text; a dialog's title and
// each of its labelled controls), and every page can be reached from the start page.
#include "app/services/HelpTopics.h"
#include "engine/foundation/Messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCommandTopicBase = 0x10000;
constexpr uint32_t kWindowTopicBase = 0x20000;
constexpr uint32_t kLastTopicId = 0x70000;

fs::path HelpSourceFolder()
{
    const char* source = std::getenv("QUILVANT_TEST_SOURCE_DIR");
    return source ? fs::path(source) / "lang" / "enu" / "help" : fs::path();
}

std::string HelpPageText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A label as a page writes it: no access-key '&', no trailing "..." or ':', '&' as the entity.
std::string LabelAsWritten(std::string label)
{
    std::string out;
    for (char c : label)
        if (c != '&') out += c;
    for (const char* tail : {"...", ":"})
        if (out.size() >= std::strlen(tail) && out.compare(out.size() - std::strlen(tail), std::string::npos, tail) == 0)
            out.erase(out.size() - std::strlen(tail));
    return out;
}

// What a topic's page must name: the command's menu text, or the dialog's title and the labels
// with an access key (its controls).
std::vector<std::string> NamesOfTheTopicsWindow(uint32_t id)
{
    std::vector<std::string> names;
    std::string text;
    if (id >= kCommandTopicBase && id < kWindowTopicBase) {
        if (Vantor::LoadMessage(text, int32_t(id - kCommandTopicBase))) names.push_back(LabelAsWritten(text));
    } else if (id >= kWindowTopicBase && id < kWindowTopicBase + 0x10000) {
        const int32_t first = 100000 + int32_t(id - kWindowTopicBase) * 100;
        for (int32_t n = first; n < first + 100; ++n)
            if (Vantor::LoadMessage(text, n) && (n == first || text.find('&') != std::string::npos))
                names.push_back(LabelAsWritten(text));
    }
    return names;
}

std::string WithoutEntities(std::string html)
{
    for (const auto& [entity, character] : std::map<std::string, std::string>{{"&amp;", "&"}, {"&#x27;", "'"}, {"&quot;", "\""}})
        for (size_t at; (at = html.find(entity)) != std::string::npos;) html.replace(at, entity.size(), character);
    return html;
}

} // namespace

TEST(HelpPages, EveryTopicHasItsPageNamingTheWindowsControls)
{
    const fs::path help = HelpSourceFolder();
    ASSERT_TRUE(fs::is_directory(help)) << help;
    int topics = 0;
    for (uint32_t id = 0; id <= kLastTopicId; ++id) {
        const char* page = GetHelpTopic(id);
        if (!page) continue;
        ++topics;
        const fs::path file = help / page;
        ASSERT_TRUE(fs::is_regular_file(file)) << id << " " << page;
        const std::string text = WithoutEntities(HelpPageText(file));
        EXPECT_NE(text.find("<h1>"), std::string::npos) << page;
        for (const std::string& name : NamesOfTheTopicsWindow(id))
            EXPECT_NE(text.find(name), std::string::npos) << page << " (topic " << id << ") does not name \"" << name << "\"";
    }
    EXPECT_GT(topics, 0);
}

// Help > Getting Started, Contact Us and Tips open pages of their own or the contents, never the
// "no help" message.
TEST(HelpPages, TheHelpMenusCommandsHaveTopics)
{
    const struct {
        uint32_t command;
        const char* page;
    } cases[] = {{32796, "GettingStarted.htm"}, {32800, "AboutZeb/ToContactUs.htm"}, {32852, "ZebHelpStartPage.htm"}};
    for (const auto& c : cases) {
        const char* page = GetHelpTopic(kCommandTopicBase + c.command);
        ASSERT_NE(page, nullptr) << c.command;
        EXPECT_STREQ(page, c.page);
    }
    const std::string start = HelpPageText(HelpSourceFolder() / "GettingStarted.htm");
    for (const char* step : {"path-row.xqv", "<b>Run</b>", "<b>Save Result As</b>"})
        EXPECT_NE(start.find(step), std::string::npos) << step;
}

TEST(HelpPages, EveryPageIsReachableFromTheStartPageAndEveryLinkLeadsToAPage)
{
    const fs::path help = HelpSourceFolder();
    std::set<fs::path> reached;
    std::vector<fs::path> pending{help / (kHelpStartPage + 1)};
    const std::regex link("href=\"([^\"#]+)");
    while (!pending.empty()) {
        const fs::path page = pending.back();
        pending.pop_back();
        if (!reached.insert(page).second) continue;
        const std::string text = HelpPageText(page);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            std::string target = (*it)[1];
            for (size_t at; (at = target.find("%20")) != std::string::npos;) target.replace(at, 3, " ");
            const fs::path file = (page.parent_path() / target).lexically_normal();
            ASSERT_TRUE(fs::is_regular_file(file)) << page << " links to the missing " << target;
            pending.push_back(file);
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(help))
        if (entry.is_regular_file())
            EXPECT_TRUE(reached.count(entry.path().lexically_normal())) << entry.path() << " is reached from no page";
}
