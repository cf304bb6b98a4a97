// Running a template: the variables and their expansion, the comparisons of "if", the image saved
// under the name the pattern gives, the page written beside it, and the names a template may not
// steer out of the page's folder.
#include "engine/documents/templates/TemplateExecution.h"

#include "engine/bitmapio/template/TemplateVariables.h"
#include "engine/documents/templates/TemplateExpansion.h"
#include "engine/documents/templates/TemplateFormats.h"
#include "engine/documents/templates/TemplateLimits.h"
#include "engine/documents/templates/TemplateSite.h"
#include "engine/documents/templates/TemplateUserInterface.h"
#include "engine/documents/templates/tests/TemplateTestSupport.h"
#include "engine/project/Application.h"
#include "engine/project/AuxiliaryImageInformation.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace TemplateTesting;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class TemplateExecution : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeImages().TakeSaved();
        fs::create_directories(out);
        fs::create_directories(elsewhere);
    }

    // Runs the template text as the format "page:fakeimg" on a 30 x 20 bitmap, saving the page
    // under the name (in out/ unless given).
    bool Run(const std::string& text, std::string page = {})
    {
        arguments.fileName = page.empty() ? (out / "pano.htm").string() : page;
        arguments.SetFormatName("page:fakeimg");
        arguments.width = 30;
        arguments.height = 20;
        const CSmartPtr<CTemplate> loaded = LoadText("<!--%imageFormat fakeimg-->\n" + text);
        if (loaded->GetImageNamePattern().empty()) loaded->SetImageNamePattern("%targetFilename%.fki");
        return ExecuteTemplate(*loaded, arguments, *bitmap, errors, nullptr);
    }

    // The page without the first line (the header's line end).
    std::string Page(const char* name = "pano.htm") const { return ReadFile(out / name).substr(2); }

    Testing::CTempFolder temp;
    const fs::path out = temp / "out";
    const fs::path elsewhere = temp / "elsewhere";
    CSmartPtr<CMultiResolutionBitmap> bitmap = MakeBitmap(30, 20);
    CBitmapFileSaveArguments arguments;
    CError errors;
};

} // namespace

TEST(TemplateVariables, ExpansionReplacesKnownVariablesOnce)
{
    CTemplateVariables variables;
    variables.Set("targetFilename", "pano");
    variables.Set("percent", "%targetFilename%");
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%targetFilename%.jpg", "pano.jpg"}, {"100%% sure", "100% sure"}, {"50% off", "50% off"},
        {"%unknown%x", "x"}, {"% targetFilename %", "pano"}, {"%%%targetFilename%%%", "%pano%"},
        {"%percent%", "%targetFilename%"}, {"", ""}, {"%", "%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandTemplateVariables(variables, c.text), c.expanded) << c.text;
}

TEST(TemplateVariables, AVariableKeepsItsFirstValueUntilErased)
{
    CTemplateVariables variables;
    variables.Set("x", "1");
    variables.Set("x", "2");
    EXPECT_EQ(variables.Get("x"), "1");
    EXPECT_EQ(variables.Get(" \tx\r\n"), "1");
    EXPECT_FALSE(variables.Get("X"));
    EXPECT_TRUE(variables.Erase("x"));
    EXPECT_FALSE(variables.Erase("x"));
    variables.SetInteger("x", -2);
    EXPECT_EQ(variables.Get("x"), "-2");
}

TEST(TemplateVariables, IfComparesNumbersWhenBothAreWholeNumbersElseBytes)
{
    const struct {
        const char* left;
        const char* right;
        uint32_t outcome;
    } cases[] = {
        {"900", "4000", 1}, {"abc", "abd", 1}, {"", "0", 2}, {"10", "9a", 1}, {"1e3", "1000.0", 2},
        {" 5", "5", 2}, {"5 ", "5", 4}, {"-2", "+1", 1}, {".5", "0.5", 2}, {"0x10", "9", 1},
        {"inf", "1", 4}, {"nan", "nan", 2}, {"1e999", "1e308", 4}, {"1e-999", "0", 2}, {"\xe9", "a", 4},
        {"5.", "5", 2}, {"-", "0", 1}, {"1e", "1", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareTemplateOperands(c.left, c.right), c.outcome) << c.left << " ? " << c.right;
}

TEST_F(TemplateExecution, WritesThePageWithItsVariablesAndSavesTheImageBesideIt)
{
    const CQuadrilateral extent = CQuadrilateral::FromRect(0, 0, 359.6, 90.4);
    const CAuxiliaryImageInformation reference(extent, kAuxiliaryProjectionEquirectangular);
    arguments.imageReference = &reference;
    ASSERT_TRUE(Run("<!--%define x 1--><!--%define x 2-->[<!--%=x-->]"
                    "<!--%undef y--><!--%define y 1--><!--%undef y--><!--%define y 2-->[<!--%=y-->]\n"
                    "<!--%=targetPath-->|<!--%=targetFilename-->|<!--%=targetExtension-->\n"
                    "<!--%=imageWidthInPixels-->x<!--%=imageHeightInPixels-->, "
                    "<!--%=imageWidthInDegrees-->x<!--%=imageHeightInDegrees-->\n"
                    "<!--%=missing--><!--%undef missing-->\n"
                    "<!--%if %imageWidthInPixels% >= 4-->wide<!--%else-->narrow<!--%endif-->\n"
                    "<!--%if %missing% = 0-->empty is 0<!--%endif-->"))
        << errors.GetErrorText();
    EXPECT_EQ(Page(), "[1][2]\r\n" + out.string() + "/|pano|.htm\r\n30x20, 360x90\r\n"
                      "<!--WARNING: variable \"missing\" does not exist.--><!--WARNING: variable \"missing\" does not exist.-->\r\n"
                      "wide\r\nempty is 0\r\n");
    EXPECT_EQ(ReadFile(out / "pano.fki"), "30x20");
    EXPECT_EQ(FakeImages().TakeSaved(), std::vector<std::string>{(out / "pano.fki").string()});
    EXPECT_FALSE(errors.HasErrors());
    ASSERT_EQ(errors.GetWarningCount(), 1u) << "the substitution warns, the undef only comments";
    EXPECT_EQ(errors.GetWarningIdAt(0), kMessageTemplateUnknownVariable);
    EXPECT_NE(std::string(errors.GetWarningText(0)).find("\"missing\""), std::string::npos);
    EXPECT_FALSE(arguments.showPage);
}

TEST_F(TemplateExecution, NamesAreEscapedAsPageTextAndAsLinks)
{
    ASSERT_TRUE(Run("<h1><!--%=targetFilename--></h1><a href=\"<!--%url targetFilename-->.fki\">"
                    "<!--%=%targetFilename%--><!--%define n [<b>]--><!--%=n-->",
                    (out / "<x> & 'y\" #1%.htm").string()))
        << errors.GetErrorText();
    EXPECT_EQ(Page("<x> & 'y\" #1%.htm"),
              "<h1>&lt;x&gt; &amp; &#39;y&quot; #1%</h1><a href=\"%3Cx%3E%20%26%20%27y%22%20%231%25.fki\">"
              "<!--WARNING: variable \"&lt;x&gt; &amp; &#39;y&quot; #1%\" does not exist.-->&lt;b&gt;\r\n");
    EXPECT_TRUE(fs::exists(out / "<x> & 'y\" #1%.fki"));
}

TEST_F(TemplateExecution, HostileTemplatesStopOrWarnWithinTheirBounds)
{
    const fs::path include = CApplication::GetInstance().GetConfiguration().GetTemplatesFolder() + "Include";
    fs::create_directories(include);
    fs::remove(include / "pipe");
    ASSERT_EQ(::mkfifo((include / "pipe").c_str(), 0600), 0);
    std::string doubling = "<!--%define v0 0123456789abcdef-->";
    for (int i = 1; i <= 64; ++i)
        doubling += "<!--%define v" + std::to_string(i) + " [%v" + std::to_string(i - 1) + "%%v" +
                    std::to_string(i - 1) + "%]-->";
    std::string repeated = "<!--%define v " + std::string(1 << 20, 'x') + "-->";
    for (int i = 0; i < 40; ++i) repeated += "<!--%=v-->";
    const struct {
        const char* what;
        std::string text;
        bool runs;
        int32_t error;
        int32_t warning;
    } kCases[] = {
        {"doubling defines", doubling + "<!--%=v64-->", false, kMessageTemplateTextTooLong, 0},
        {"a page grown by substitutions", repeated, false, kMessageTemplateTextTooLong, 0},
        {"an include that is a FIFO", "<!--%include 'pipe'-->", true, 0, kMessageTemplateIncludeNotCopied},
        {"an unknown variable", "<!--%=nowhere-->", true, 0, kMessageTemplateUnknownVariable},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        errors = CError();
        fs::remove(out / "pano.htm");
        EXPECT_EQ(Run(c.text), c.runs);
        EXPECT_EQ(fs::exists(out / "pano.htm"), c.runs) << "a stopped run writes no page";
        ASSERT_EQ(errors.GetErrorCount(), c.error ? 1u : 0u) << errors.GetErrorText();
        if (c.error) {
            EXPECT_EQ(errors.GetErrorIdAt(0), c.error);
            EXPECT_NE(std::string(errors.GetErrorText(0)).find("/templates/page.htm"), std::string::npos)
                << "the message names the template";
        }
        ASSERT_EQ(errors.GetWarningCount(), c.warning ? 1u : 0u);
        if (c.warning) EXPECT_EQ(errors.GetWarningIdAt(0), c.warning);
    }
}

TEST_F(TemplateExecution, WithoutAuxiliaryInformationTheDegreesAreUndefined)
{
    ASSERT_TRUE(Run("<!--%=imageWidthInDegrees-->"));
    EXPECT_EQ(Page(), "<!--WARNING: variable \"imageWidthInDegrees\" does not exist.-->\r\n");
    const std::string longName(150, 'n');
    ASSERT_TRUE(Run("<!--%=" + longName + "-->"));
    EXPECT_EQ(Page(), "<!--WARNING: variable \"" + longName.substr(0, 100) + "\" does not exist.-->\r\n");
}

TEST_F(TemplateExecution, ThePatternNamesTheImageInsideThePageFolder)
{
    fs::create_directories(out / "images");
    const struct {
        const char* pattern;
        fs::path image;
    } cases[] = {
        {"%targetFilename%.fki", out / "pano.fki"},
        {"images\\%targetFilename%.fki", out / "images/pano.fki"},
        {".\\images\\%targetFilename%.fki", out / "images/pano.fki"},
        {"%targetPath%images/x.fki", out / "images/x.fki"},
    };
    for (const auto& c : cases) {
        const std::string header = std::string("<!--%saveImage '") + c.pattern + "'-->";
        TemplateBlockStack stack;
        const CSmartPtr<CTemplate> loaded = CTemplate::Load(stack, "/t/page.htm", std::string_view(header));
        arguments.fileName = (out / "pano.htm").string();
        EXPECT_EQ(ComputeTemplateOutputFileName(*loaded, arguments), c.image.string()) << c.pattern;
        ASSERT_TRUE(Run(header)) << c.pattern << ": " << errors.GetErrorText();
        EXPECT_EQ(FakeImages().TakeSaved(), std::vector<std::string>{c.image.string()}) << c.pattern;
    }
}

TEST_F(TemplateExecution, NamesOutsideThePageFolderAreRefusedAndNothingIsWritten)
{
    const fs::path include = CApplication::GetInstance().GetConfiguration().GetTemplatesFolder() + "Include";
    fs::create_directories(include);
    std::ofstream(temp / "secret") << "secret";
    fs::create_symlink(elsewhere, out / "linked");
    const struct {
        std::string text;
        int32_t message;
    } cases[] = {
        {"<!--%saveImage '" + (elsewhere / "x.fki").string() + "'-->", kMessageTemplateTargetOutside},
        {"<!--%saveImage '../x.fki'-->", kMessageTemplateTargetOutside},
        {"<!--%saveImage 'images/../../x.fki'-->", kMessageTemplateTargetOutside},
        {"<!--%saveImage 'linked/x.fki'-->", kMessageTemplateTargetThroughLink},
        {"<!--%include '../../secret'-->", kMessageTemplateIncludeOutside},
        {"<!--%include '" + (temp / "secret").string() + "'-->", kMessageTemplateIncludeOutside},
        {"<!--%include 'Include/x' '../secret'-->", kMessageTemplateTargetOutside},
        {"<!--%undef targetPath--><!--%define targetPath " + elsewhere.string() + "/-->", kMessageTemplateTargetOutside},
        {"<!--%undef targetPath--><!--%define targetPath /etc/-->", kMessageTemplateTargetOutside},
        {"<!--%undef targetFilename--><!--%define targetFilename ../pano-->", kMessageTemplateTargetOutside},
    };
    for (const auto& c : cases) {
        errors.Clear();
        EXPECT_FALSE(Run(c.text + "page")) << c.text;
        EXPECT_EQ(errors.GetErrorId(), c.message) << c.text << ": " << errors.GetErrorText();
        EXPECT_EQ(Listing(temp.Path()), (std::vector<std::string>{"elsewhere", "out", "out/linked", "secret"}))
            << c.text;
    }
    EXPECT_TRUE(FakeImages().TakeSaved().empty());
}

TEST_F(TemplateExecution, TheTemplateMayMoveItsPageWithinItsFolderAndUndefinedPartsAreEmpty)
{
    fs::create_directories(out / "html");
    ASSERT_TRUE(Run("<!--%undef targetPath--><!--%define targetPath %targetPath%html/-->moved")) << errors.GetErrorText();
    EXPECT_EQ(ReadFile(out / "html/pano.htm"), "\r\nmoved\r\n");
    EXPECT_TRUE(fs::exists(out / "html/pano.fki"));
    ASSERT_TRUE(Run("<!--%undef targetExtension-->no extension")) << errors.GetErrorText();
    // Pass 0 erased it, so pass 1 finds nothing to erase and says so.
    EXPECT_EQ(ReadFile(out / "pano"),
              "\r\n<!--WARNING: variable \"targetExtension\" does not exist.-->no extension\r\n");
}

TEST_F(TemplateExecution, IncludesCopyFromTheIncludeFolderAndAFailedCopyWarns)
{
    const fs::path include = CApplication::GetInstance().GetConfiguration().GetTemplatesFolder() + "Include";
    fs::create_directories(include / "icons");
    std::ofstream(include / "icons" / "logo.txt") << "logo";
    std::ofstream(out / "old.txt") << "old";
    ASSERT_TRUE(Run("<!--%include 'icons\\logo.txt' 'old.txt'--><!--%include 'icons/logo.txt'-->")) << errors.GetErrorText();
    EXPECT_EQ(ReadFile(out / "old.txt"), "logo");
    EXPECT_EQ(ReadFile(out / "icons/logo.txt"), "") << "no icons folder beside the page: not copied";
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningIdAt(0), kMessageTemplateIncludeNotCopied);
    EXPECT_TRUE(fs::exists(out / "pano.htm"));
}

TEST_F(TemplateExecution, APageThatCannotBeWrittenFailsWithAMessageAndKeepsTheImage)
{
    fs::create_directories(out / "pano.htm");
    EXPECT_FALSE(Run("page"));
    EXPECT_EQ(errors.GetErrorIdAt(errors.GetErrorCount() - 1), kMessageTemplatePageNotWritten) << errors.GetErrorText();
    EXPECT_TRUE(fs::exists(out / "pano.fki"));
}

TEST_F(TemplateExecution, AFailedImageSaveWritesNoPage)
{
    EXPECT_FALSE(Run("<!--%saveImage 'missing/x.fki'-->page"));
    EXPECT_TRUE(errors.HasErrors());
    EXPECT_FALSE(fs::exists(out / "pano.htm"));
}

TEST_F(TemplateExecution, PreviewAsksForThePageAndTheDialogNeedsAUserInterface)
{
    struct CRecordingInterface final : ITemplateUserInterface {
        void ShowTemplateDialogMessage(const std::string& text, const std::string& caption) override
        {
            shown.push_back(text + "|" + caption);
        }
        std::vector<std::string> shown;
    } userInterface;
    SetTemplateUserInterface(&userInterface);
    CApplication& application = CApplication::GetInstance();
    const int32_t type = application.GetApplicationType();

    application.SetApplicationType(kApplicationCommandLine);
    ASSERT_TRUE(Run("<!--%dialog Hello %x%--><!--%preview-->"));
    EXPECT_TRUE(userInterface.shown.empty());
    EXPECT_TRUE(arguments.showPage);

    application.SetApplicationType(kApplicationGUI);
    arguments.showPage = false;
    ASSERT_TRUE(Run("<!--%dialog Hello %x%--><!--%preview shell-->"));
    EXPECT_EQ(userInterface.shown, std::vector<std::string>{"Allo|Hello %x%"});
    EXPECT_FALSE(arguments.showPage);

    application.SetApplicationType(type);
    SetTemplateUserInterface(nullptr);
}

TEST_F(TemplateExecution, TheFormatParametersAddTheirVariablesBeforeThePage)
{
    struct CMovieLikeParameters final : CSpecifiCBitmapFileSaveParameters {
        void SetTemplateVariables(CTemplateVariables& variables) override { variables.SetInteger("movViewWidth", 640); }
    };
    arguments.SetFormatParameters(MakeCounted<CMovieLikeParameters>());
    ASSERT_TRUE(Run("<!--%=movViewWidth-->"));
    EXPECT_EQ(Page(), "640\r\n");
}
