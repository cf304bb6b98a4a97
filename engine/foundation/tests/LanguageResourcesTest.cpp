/*
 * Checks how installed language bundles are found, chosen and switched, using small bundle folders
 * made on disk. A bundle is a folder named by prefix and code, holding strings, an optional
 * version and optional resources. The path runs from listing the codes, through choosing one with
 * the help of the language file, to making its module current, after which message texts and
 * resources come from it. The current module and the failure display are shared by the whole
 * process, so the fixture resets both after each of its tests.
 */
#include "engine/foundation/Configuration.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ModuleVersion.h"
#include "engine/foundation/RegistryConfiguration.h"
#include "engine/foundation/files/PathName.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

// Lays a bundle folder <name>/ into the folder: strings, and a version file unless none is given.
void MakeBundle(const fs::path& folder, const std::string& name, std::optional<std::string> version,
                const std::string& strings = "10109\tbundle text\n")
{
    fs::create_directories(folder / name);
    std::ofstream(folder / name / "strings.txt") << strings;
    if (version) std::ofstream(folder / name / "version.txt") << *version << "\n";
}

std::string ProgramVersion(int majorOffset, int minorOffset, const char* rest = "")
{
    CModuleVersion program;
    EXPECT_TRUE(program.Load(GetExecutablePath()));
    return std::to_string(program.GetVersionPart(0) + majorOffset) + "." +
           std::to_string(program.GetVersionPart(1) + minorOffset) + rest;
}

std::vector<std::string> Installed(const fs::path& folder, bool matchVersion)
{
    // A new object for each call, since one that has found bundles keeps its first list.
    CLanguageLibraries libraries(folder);
    std::vector<std::string> list = {"stale"};
    libraries.GetInstalledLanguages(list, kLanguagePrefix, matchVersion);
    std::sort(list.begin(), list.end());
    return list;
}

// Every test leaves the built-in tables current.
class LanguageResourcesTest : public ::testing::Test {
protected:
    // This body runs before m_temp is destroyed, so the current module is let go while its folder
    // is still there.
    ~LanguageResourcesTest() override
    {
        SetCurrentResourceModule(nullptr);
        SetLanguageFailureDisplay(nullptr);
    }
    Testing::CTempFolder m_temp;
};

std::vector<std::string> g_failures;
void RecordFailure(const std::string& text) { g_failures.push_back(text); }

} // namespace

TEST_F(LanguageResourcesTest, VersionMatchingKeepsBundlesOfTheProgramsMajorAndMinorVersion)
{
    // Major and minor must agree and further parts do not count, so the first two match. A higher
    // minor, a higher major, no version file and an unreadable version each rule a bundle out, but
    // only while matching is asked for.
    MakeBundle(m_temp.Path(), "zeb3_enu", ProgramVersion(0, 0, ".7.9"));
    MakeBundle(m_temp.Path(), "zeb3_fra", ProgramVersion(0, 0));
    MakeBundle(m_temp.Path(), "zeb3_deu", ProgramVersion(0, 1));
    MakeBundle(m_temp.Path(), "zeb3_ita", ProgramVersion(1, 0));
    MakeBundle(m_temp.Path(), "zeb3_esp", std::nullopt);
    MakeBundle(m_temp.Path(), "zeb3_nld", std::string("three.five"));

    EXPECT_EQ(Installed(m_temp.Path(), true), (std::vector<std::string>{"enu", "fra"}));
    EXPECT_EQ(Installed(m_temp.Path(), false), (std::vector<std::string>{"deu", "enu", "esp", "fra", "ita", "nld"}));
}

TEST_F(LanguageResourcesTest, OnlyFoldersThatLoadAsBundlesAreListed)
{
    // The one proper bundle. Version matching is off below, so what drops the others is the name,
    // the kind of entry or the strings.
    MakeBundle(m_temp.Path(), "zeb3_enu", ProgramVersion(0, 0));
    fs::create_directories(m_temp / "zeb3_x");                       // a folder without strings
    std::ofstream(m_temp / "zeb3_x" / "version.txt") << ProgramVersion(0, 0) << "\n";
    std::ofstream(m_temp / "zeb3_fil") << "10109\ta file, not a folder\n";
    MakeBundle(m_temp.Path(), "zeb3_bad", ProgramVersion(0, 0), "10109 no tab\n"); // malformed strings
    MakeBundle(m_temp.Path(), "zeb3_", ProgramVersion(0, 0));        // no code
    MakeBundle(m_temp.Path(), "other_deu", ProgramVersion(0, 0));    // another prefix

    EXPECT_EQ(Installed(m_temp.Path(), false), std::vector<std::string>{"enu"});
    EXPECT_EQ(Installed(m_temp / "missing", false), std::vector<std::string>{});
}

TEST_F(LanguageResourcesTest, ListIsKeptOnceABundleWasFound)
{
    CLanguageLibraries libraries(m_temp.Path());
    std::vector<std::string> list;
    libraries.GetInstalledLanguages(list, kLanguagePrefix, true);
    EXPECT_TRUE(list.empty());

    MakeBundle(m_temp.Path(), "zeb3_enu", ProgramVersion(0, 0));
    libraries.GetInstalledLanguages(list, kLanguagePrefix, true); // nothing was found before: looks again
    EXPECT_EQ(list, std::vector<std::string>{"enu"});

    // Two bundles that a fresh search without matching would list. The kept list is handed out
    // instead, and neither another prefix nor another matching flag makes the object search again.
    MakeBundle(m_temp.Path(), "zeb3_deu", ProgramVersion(0, 0));
    MakeBundle(m_temp.Path(), "zeb3_ita", std::nullopt);
    libraries.GetInstalledLanguages(list, kLanguagePrefix, false);
    EXPECT_EQ(list, std::vector<std::string>{"enu"});
    libraries.GetInstalledLanguages(list, "other_", true);
    EXPECT_EQ(list, std::vector<std::string>{"enu"});
}

TEST_F(LanguageResourcesTest, StartUpChoiceTakesTheLanguageFileWhenItNamesAnInstalledCode)
{
    // A file's code is taken only on an exact match, so "ENU" does not find "enu" and the first
    // installed code, "deu", is used. With nothing installed the answer is "enu" whatever the file
    // says.
    const std::vector<std::string> installed = {"deu", "enu"};
    const struct {
        std::vector<std::string> installed;
        std::string file;
        std::string chosen;
    } cases[] = {
        {installed, "enu", "enu"}, {installed, "deu", "deu"}, {installed, "fra", "deu"},
        {installed, "", "deu"},    {installed, "ENU", "deu"}, {{}, "fra", "enu"},
        {{}, "", "enu"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseLanguage(c.installed, c.file), c.chosen) << c.file;
}

TEST_F(LanguageResourcesTest, WithoutLanguageFileTheFirstListedCodeIsChosen)
{
    MakeBundle(m_temp.Path(), "zeb3_deu", ProgramVersion(0, 0));
    MakeBundle(m_temp.Path(), "zeb3_enu", ProgramVersion(0, 0));
    CRegistryConfiguration config("SOFTWARE\\Test\\", (m_temp / "language.txt").string(), true, m_temp / "user",
                                  m_temp / "machine");
    CLanguageLibraries libraries(m_temp.Path());
    std::vector<std::string> list;
    libraries.GetInstalledLanguages(list, kLanguagePrefix, true);
    ASSERT_EQ(list.size(), 2u);

    // No language file exists yet, so the text is empty and the first code wins. The test compares
    // with front() rather than a fixed code because the list's order is not set here.
    const std::string code = ChooseLanguage(list, config.ReadString(kConfigLanguageFile, "", "", ""));
    EXPECT_EQ(code, list.front());
    ASSERT_TRUE(libraries.SetLanguageResourceDll(code.c_str(), kLanguagePrefix));
    EXPECT_EQ(GetResourceModuleHandle()->Folder(), m_temp / ("zeb3_" + code));

    // With two codes in the list the last differs from the first, so this shows the file deciding.
    std::ofstream(m_temp / "language.txt") << list.back() << "\n";
    EXPECT_EQ(ChooseLanguage(list, config.ReadString(kConfigLanguageFile, "", "", "")), list.back());
}

TEST_F(LanguageResourcesTest, SwitchingMakesOneBundleCurrentAndTellsTheCallback)
{
    MakeBundle(m_temp.Path(), "zeb3_deu", ProgramVersion(0, 0), "10109\tEtwas ging schief.\n");
    CLanguageLibraries libraries(m_temp.Path());
    EXPECT_EQ(libraries.GetLanguageDllPath("deu", kLanguagePrefix), (m_temp / "zeb3_deu").string());

    std::vector<std::shared_ptr<const CResourceModule>> told;
    const auto remember = [&](const std::shared_ptr<const CResourceModule>& m) { told.push_back(m); };
    ASSERT_TRUE(libraries.SetLanguageResourceDll("deu", kLanguagePrefix, remember));
    // A weak pointer, so that watching the module does not keep it alive.
    std::weak_ptr<const CResourceModule> first = GetResourceModuleHandle();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], first.lock());
    EXPECT_EQ(CMessageText(10109).GetString(), "Etwas ging schief.");
    // Drops the shared pointer the callback stored; with it in place the first module could not be
    // freed by the next switch.
    told.clear();

    // The same code again: the new bundle replaces the first, which is freed.
    ASSERT_TRUE(libraries.SetLanguageResourceDll("deu", kLanguagePrefix));
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(GetResourceModuleHandle());

    // No code: the built-in tables alone.
    ASSERT_TRUE(libraries.SetLanguageResourceDll(nullptr, kLanguagePrefix, remember));
    EXPECT_FALSE(GetResourceModuleHandle());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0]);
    EXPECT_NE(CMessageText(10109).GetString(), "Etwas ging schief.");
}

TEST_F(LanguageResourcesTest, MissingBundleKeepsThePreviousLanguageAndReportsThePath)
{
    MakeBundle(m_temp.Path(), "zeb3_deu", ProgramVersion(0, 0));
    std::ofstream(m_temp / "outside") << "";
    CLanguageLibraries libraries(m_temp.Path());
    ASSERT_TRUE(libraries.SetLanguageResourceDll("deu", kLanguagePrefix));
    const auto current = GetResourceModuleHandle();

    g_failures.clear();
    SetLanguageFailureDisplay(RecordFailure);
    int calls = 0;
    // An unknown code, an empty one and codes with path parts all fail alike: the callback is not
    // run and each leaves one text, five in all.
    for (const char* code : {"fra", "", "../deu", "x/../../deu", ".."}) {
        EXPECT_FALSE(libraries.SetLanguageResourceDll(code, kLanguagePrefix, [&](const auto&) { ++calls; })) << code;
        EXPECT_EQ(GetResourceModuleHandle(), current) << code;
    }
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(g_failures.size(), 5u);
    EXPECT_EQ(g_failures[0], "Cannot load language DLL \"" + (m_temp / "zeb3_fra").string() + "\"");

    // Without a display the text goes to the standard error stream.
    SetLanguageFailureDisplay(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(libraries.SetLanguageResourceDll("fra", kLanguagePrefix));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), g_failures[0] + "\n");
    EXPECT_EQ(GetResourceModuleHandle(), current);
}

TEST_F(LanguageResourcesTest, ResourcesAreFoundByTypeAndNameAndOutliveTheSwitch)
{
    MakeBundle(m_temp.Path(), "zeb3_deu", ProgramVersion(0, 0));
    // Resources lie under type, then name, both in upper case or digits.
    const fs::path resources = m_temp / "zeb3_deu" / "resources";
    fs::create_directories(resources / "TEXT");
    fs::create_directories(resources / "23" / "FOLDER.HTM");
    // The length is given because of the nul in the middle: 7 + 1 + 4 = 12 bytes, and all of them
    // must come back.
    std::ofstream(resources / "TEXT" / "251", std::ios::binary) << std::string("credits\0text", 12);
    std::ofstream(resources / "23" / "HTML_PTVIEWER.HTM") << "<html/>";
    std::ofstream(m_temp / "zeb3_deu" / "SECRET") << "outside the resources";

    CLanguageLibraries libraries(m_temp.Path());
    ASSERT_TRUE(libraries.SetLanguageResourceDll("deu", kLanguagePrefix));
    const CResourceData credits = FindResourceData(251, "TEXT");
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits.Text(), std::string_view("credits\0text", 12));
    EXPECT_EQ(credits.Bytes().size(), 12u);
    // A "#" with digits stands for the number, and names are found whatever case the caller uses.
    EXPECT_EQ(FindResourceData("#251", "text").Text(), credits.Text());
    EXPECT_EQ(FindResourceData("html_PTViewer.htm", kResourceTypeHtml).Text(), "<html/>");

    // An unknown number, a number under the wrong type, a folder in place of a file, and then ids
    // that cannot form a name, such as a negative number or an empty text.
    const struct {
        CResourceId name, type;
    } missing[] = {
        {252, "TEXT"}, {251, kResourceTypeHtml}, {"FOLDER.HTM", kResourceTypeHtml},
        {"../SECRET", "TEXT"}, {"SECRET", ".."}, {-1, "TEXT"}, {"#x", "TEXT"}, {"", "TEXT"},
    };
    for (const auto& m : missing) EXPECT_FALSE(FindResourceData(m.name, m.type)) << m.name.Key() << "@" << m.type.Key();

    ASSERT_TRUE(libraries.SetLanguageResourceDll(nullptr, kLanguagePrefix));
    EXPECT_EQ(credits.Text(), std::string_view("credits\0text", 12));
}

TEST(ResourceId, NumbersAndPlainUpperCaseNames)
{
    // Numbers become their digits, names become upper case, and whatever does not qualify gets an
    // empty key: negative numbers, a "#" without a plain number, a leading dot, a slash, a space,
    // null or nothing. An empty key is exactly what makes an id invalid.
    const struct {
        CResourceId id;
        const char* key;
    } cases[] = {
        {251, "251"},       {"#251", "251"},   {"251", "251"},          {"Text", "TEXT"},
        {"a_b-c.htm", "A_B-C.HTM"}, {-3, ""},  {"#", ""},              {"#-2", ""},
        {".hidden", ""},    {"a/b", ""},       {"..", ""},              {"a b", ""},
        {nullptr, ""},      {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id.Key(), c.key);
        EXPECT_EQ(c.id.IsValid(), *c.key != '\0');
    }
}
