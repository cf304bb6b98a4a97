// The output formats made from templates: one per image format named, their names, descriptions,
// records and image name patterns, the built-in templates, and the problems told while loading.
#include "engine/documents/templates/TemplateFormats.h"

#include "engine/bitmapio/ApplicationServices.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/ImageFileServices.h"
#include "engine/documents/templates/TemplateLimits.h"
#include "engine/documents/templates/tests/TemplateTestSupport.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace TemplateTesting;
namespace fs = std::filesystem;

namespace {

TemplateFormatList Make(const std::string& name, const std::string& text, CError* report = nullptr)
{
    TemplateFormatList formats;
    MakeTemplateFormats(formats, name, std::string_view(text), report);
    return formats;
}

const CTemplateOutputFormat& Format(const TemplateFormatList& formats, size_t i)
{
    return dynamic_cast<const CTemplateOutputFormat&>(*formats.at(i));
}

} // namespace

TEST(TemplateFormats, EachImageFormatNamedGivesAFormatOfItsOwn)
{
    const TemplateFormatList formats = Make("/web/Gallery.html", "<!--%imageFormat jpg png-->\npage");
    ASSERT_EQ(formats.size(), 2u);
    const struct {
        const char* name;
        const char* description;
        const char* pattern;
        const char* inner;
    } expected[] = {
        {"Gallery:jpg", "Gallery - JPG (*.html)|*.html|", "%targetFilename%.jpg", "jpg"},
        {"Gallery:png", "Gallery - PNG (*.html)|*.html|", "%targetFilename%.png", "png"},
    };
    for (size_t i = 0; i < 2; ++i) {
        const CTemplateOutputFormat& format = Format(formats, i);
        const CBitmapFileFormat& record = *format.GetFormatRecord();
        const CBitmapFileFormat& inner = *BitmapIO::FindFormat(expected[i].inner);
        EXPECT_STREQ(record.name, expected[i].name);
        EXPECT_EQ(record.alias, nullptr);
        EXPECT_EQ(record.GetDescription(), expected[i].description);
        EXPECT_EQ(format.GetTemplate().GetImageNamePattern(), expected[i].pattern);
        EXPECT_EQ(record.flags, inner.flags | kFormatWritesHtml | kFormatNotInOpenFilter);
        EXPECT_EQ(record.openFilterId, 0u);
        EXPECT_EQ(record.saveFilterId, inner.saveFilterId);
        EXPECT_EQ(record.usageMask, inner.usageMask);
        EXPECT_EQ(record.compressions, inner.compressions);
        EXPECT_STREQ(record.defaultExtension, ".html");
        EXPECT_EQ(record.formatTemplate, &format);
    }
    // Both share the one instruction tree.
    EXPECT_EQ(&Format(formats, 0).GetTemplate().GetRootBlock(), &Format(formats, 1).GetTemplate().GetRootBlock());
}

TEST(TemplateFormats, TheHeadersShapeTheFormats)
{
    const CBitmapFileFormat& jpg = *BitmapIO::FindFormat("jpg");
    const TemplateFormatList sphere = Make("/t/Sphere.htm", "<!--%type Equirectangular360-->");
    ASSERT_EQ(sphere.size(), 1u);
    EXPECT_EQ(sphere[0]->GetFormatRecord()->usageMask, jpg.usageMask & kUsageEquirectangular360);

    const TemplateFormatList plain = Make("/t/Plain", "");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->GetFormatRecord()->GetDescription(), "Plain - JPG (*)|*|");

    const TemplateFormatList named = Make("/t/Named.htm", "<!--%saveImage 'img/%targetFilename%-big.jpg'-->");
    EXPECT_EQ(Format(named, 0).GetTemplate().GetImageNamePattern(), "img/%targetFilename%-big.jpg");

    const TemplateFormatList fake = Make("/t/Fake.htm", (FakeImages(), "<!--%imageFormat fakeimg jpeg-->"));
    ASSERT_EQ(fake.size(), 2u);
    EXPECT_STREQ(fake[0]->GetFormatRecord()->name, "Fake:fakeimg");
    EXPECT_STREQ(fake[1]->GetFormatRecord()->name, "Fake:jpg");
}

TEST(TemplateFormats, TheBuiltInTemplatesComeFromTheLanguageResources)
{
    const TemplateFormatList viewer = Documents::LoadTemplateFormatsFromResource("HTML_PTViewer.htm");
    ASSERT_EQ(viewer.size(), 1u);
    const CBitmapFileFormat& record = *viewer[0]->GetFormatRecord();
    EXPECT_STREQ(record.name, "HTML PTViewer:jpg");
    EXPECT_EQ(record.GetDescription(), "HTML PTViewer - JPG (*.htm)|*.htm|");
    EXPECT_EQ(record.usageMask, kUsageEquirectangular | kUsageEquirectangular360);
    EXPECT_TRUE(Documents::LoadTemplateFormatsFromResource("HTML_Missing.htm").empty());
    // The movie page needs the movie format; without it the page offers nothing.
    EXPECT_EQ(Documents::LoadTemplateFormatsFromResource("HTML_Quicktime.htm").size(),
              BitmapIO::FindFormat("mov") ? 1u : 0u);
}

TEST(TemplateFormats, LoadingProblemsAreToldAndNamesAreNeverCut)
{
    Testing::CTempFolder temp;
    std::ofstream(temp / "none.htm") << "<!--%imageFormat xyz-->";
    const std::string longName = "AVeryLongTemplateNameForAGallery"; // 32 characters
    std::ofstream(temp / (longName + ".htm")) << "<!--%imageFormat jpg-->";
    std::ofstream(temp / "short.htm") << "<!--%imageFormat jpg png-->";
    fs::create_symlink(temp / "gone.htm", temp / "dangling.htm");
    fs::create_directory(temp / "folder.htm");

    CError report;
    EXPECT_TRUE(Documents::LoadTemplateFormatsFromFile((temp / "none.htm").string(), report).empty());
    EXPECT_TRUE(Documents::LoadTemplateFormatsFromFile((temp / (longName + ".htm")).string(), report).empty());
    EXPECT_EQ(Documents::LoadTemplateFormatsFromFile((temp / "short.htm").string(), report).size(), 2u);
    EXPECT_TRUE(Documents::LoadTemplateFormatsFromFile((temp / "dangling.htm").string(), report).empty());
    EXPECT_TRUE(Documents::LoadTemplateFormatsFromFile((temp / "folder.htm").string(), report).empty());

    ASSERT_EQ(report.GetWarningCount(), 2u);
    EXPECT_EQ(report.GetWarningIdAt(0), kMessageTemplateOffersNoFormat);
    EXPECT_EQ(report.GetWarningIdAt(1), kMessageTemplateFormatNameTooLong);
    EXPECT_NE(std::string(report.GetWarningText(1)).find(longName + ":jpg"), std::string::npos)
        << report.GetWarningText(1);
    ASSERT_EQ(report.GetErrorCount(), 2u);
    EXPECT_EQ(report.GetErrorIdAt(0), kMessageTemplateNotOpened);
    EXPECT_NE(std::string(report.GetErrorText(0)).find((temp / "dangling.htm").string()), std::string::npos);
    EXPECT_EQ(report.GetErrorIdAt(1), kMessageTemplateNotOpened);
}

TEST(TemplateFormats, PublishedFormatsAreSavedThroughTheTemplateLibrary)
{
    BitmapIO::InstallImageFileServices();
    const TemplateFormatList formats = Make("/t/Gallery.html", "<!--%imageFormat jpg png-->");
    SetTemplateFormats({formats[0]->GetFormatRecord(), formats[1]->GetFormatRecord()});
    const CBitmapFileFormat* found = BitmapIO::FindFormat("gallery:PNG");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, formats[1]->GetFormatRecord());

    CBitmapFileSaveArguments arguments;
    arguments.SetFormatName("Gallery:png");
    arguments.fileName = "/web/index.html";
    EXPECT_STREQ(FindLibraryForSave(arguments)->GetName(), "Template");
    std::string imageName;
    ASSERT_TRUE(BitmapIO::GetOutputFileName(imageName, arguments));
    EXPECT_EQ(imageName, "/web/index.png");
    SetTemplateFormats({});
    EXPECT_EQ(BitmapIO::FindFormat("Gallery:png"), nullptr);
}

TEST(TemplateFormats, HostileTemplateFilesAreLeftOutWithAMessageAndTheOthersLoad)
{
    Testing::CTempFolder temp;
    std::string deep = "<!--%imageFormat jpg-->\n";
    for (int i = 0; i < 200000; ++i) deep += "<!--%if 1 = 1-->";
    std::ofstream(temp / "deep.htm") << deep;
    std::string justDeepEnough = "<!--%imageFormat jpg-->\n";
    for (size_t i = 0; i < kMaxTemplateNesting; ++i) justDeepEnough += "<!--%if 1 = 1-->";
    std::ofstream(temp / "nested.htm") << justDeepEnough;
    std::ofstream(temp / "huge.htm") << "<!--%imageFormat jpg-->\n" << std::string(kMaxTemplateFileSize, 'x');
    ASSERT_EQ(::mkfifo((temp / "fifo.htm").c_str(), 0600), 0);
    std::ofstream(temp / "good.htm") << "<!--%imageFormat jpg-->";

    const struct {
        const char* name;
        size_t formats;
        int32_t error;
        int32_t warning;
    } kCases[] = {
        {"deep.htm", 0, 0, kMessageTemplateNestedTooDeep},
        {"nested.htm", 1, 0, 0},
        {"huge.htm", 0, 0, kMessageTemplateTooLarge},
        {"fifo.htm", 0, kMessageTemplateNotOpened, 0},
        {"good.htm", 1, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CError report;
        const std::string path = (temp / c.name).string();
        EXPECT_EQ(Documents::LoadTemplateFormatsFromFile(path, report).size(), c.formats);
        ASSERT_EQ(report.GetErrorCount(), c.error ? 1u : 0u);
        ASSERT_EQ(report.GetWarningCount(), c.warning ? 1u : 0u);
        const std::string message = c.error ? report.GetErrorText(0) : c.warning ? report.GetWarningText(0) : path;
        EXPECT_NE(message.find(path), std::string::npos) << "the message names the template: " << message;
    }
}
