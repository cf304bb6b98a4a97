// Saving the batch run's result in template formats: a user template from the Templates folder of
// the data home, and the built-in viewer page on the one-row example. Problems with the templates
// are told as warnings and stop nothing.
#include "app/batch/tests/BatchTesting.h"
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/PngSize.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace BatchTesting;
using namespace ProgramRunner;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

const fs::path kData = Testing::SourceFolder() / "app/startup/tests/data/templates";

class TemplateSaveProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(templates);
        fs::create_directories(site);
    }

    std::string DataHome() const { return "QUILVANT_DATA_HOME=" + (temp / "data").string(); }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    const fs::path templates = temp / "data" / "Templates";
    const fs::path site = temp / "site";
};

} // namespace

TEST_F(TemplateSaveProgram, AUserTemplateWritesItsPageAndThePictureInTheFormatChosen)
{
    fs::copy_file(kData / "Gallery.html", templates / "Gallery.html");
    // A template that cannot be read is told, and the save goes on.
    fs::create_symlink(templates / "gone.htm", templates / "dangling.htm");
    WriteGreyPng(temp / "page.png", 40, 30, 3);
    WriteCroppingProject(temp / "crop.xqv", {{temp / "page.png", 40, 30, 8, 6, 32, 24}});

    const SResult result =
        RunProgram({(temp / "crop.xqv").string(), (site / "page.html").string(), "-f:Gallery:png"}, {DataHome()});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_NE(result.errors.find("warning 10164: The file \"" + (templates / "dangling.htm").string() + "\""),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("error "), std::string::npos) << result.errors;

    EXPECT_EQ(ReadFile(site / "page.html"), ReadFile(kData / "Gallery-page.html"));
    const SPngSize size = ReadPngSize(site / "page.png");
    EXPECT_EQ(size.width, 24u);
    EXPECT_EQ(size.height, 18u);
}

TEST_F(TemplateSaveProgram, TheBuiltInViewerPageShowsTheOneRowExample)
{
    const fs::path project = Testing::SourceFolder() / "examples/path-row/path-row.xqv";
    const SResult result =
        RunProgram({project.string(), (site / "row.htm").string(), "-f:HTML PTViewer:jpg"}, {DataHome()});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(result.errors, "");

    const std::string page = ReadFile(site / "row.htm");
    EXPECT_NE(page.find("<img src=\"row.jpg\""), std::string::npos) << page;
    EXPECT_EQ(page.find("<!--%"), std::string::npos) << "no syntax error comment: " << page;
    EXPECT_EQ(page.find("WARNING"), std::string::npos) << page;
    EXPECT_EQ(page.find("http"), std::string::npos) << "nothing remote: " << page;
    EXPECT_EQ(ReadFile(site / "row.jpg").substr(0, 3), "\xFF\xD8\xFF");
}

TEST_F(TemplateSaveProgram, TheBuiltInMoviePageGetsTheMovieAndItsSizes)
{
    const fs::path project = Testing::SourceFolder() / "examples/path-row/path-row.xqv";
    const SResult result = RunProgram(
        {project.string(), (site / "row.htm").string(), "-f:HTML Quicktime:mov", "-qtc:jpg", "-qtw:320", "-qth:240"},
        {DataHome()});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;

    const std::string page = ReadFile(site / "row.htm");
    EXPECT_NE(page.find("<object data=\"row.mov\" type=\"video/quicktime\" width=\"320\" height=\"240\">"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<!--%"), std::string::npos) << "no syntax error comment: " << page;
    EXPECT_EQ(ReadFile(site / "row.mov").substr(4, 4), "moov");
}
