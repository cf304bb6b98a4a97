// A project whose photographs are JPEG-compressed TIFF files runs like the same project over
// LZW-compressed TIFF copies of the photographs: the one-row example (examples/path-row) with its
// four views converted both ways.
#include "app/batch/tests/BatchTesting.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace BatchTesting;
using namespace ProgramRunner;

namespace {

// Copies the example into the folder with its views saved as TIFF with the compression.
void MakeTiffProject(const fs::path& folder, const char* compression)
{
    using namespace Vantor;
    const fs::path example = Testing::SourceFolder() / "examples" / "path-row";
    fs::create_directories(folder);
    for (const char* view : {"view01", "view02", "view03", "view04"}) {
        CError errors;
        const std::string jpeg = (example / (std::string(view) + ".jpg")).string();
        auto bitmap = BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, jpeg, nullptr);
        ASSERT_TRUE(bitmap) << errors.GetErrorText();
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*bitmap);
        arguments.fileName = (folder / (std::string(view) + ".tif")).string();
        arguments.SetFormatName("tif");
        arguments.SetCompressionName(compression);
        auto view0 = bitmap->CreateView(0, 0, 0);
        ASSERT_TRUE(BitmapIO::SaveBitmap(*view0, errors, {0, 0}, {bitmap->GetWidth(), bitmap->GetHeight()}, nullptr,
                                         arguments, nullptr))
            << errors.GetErrorText();
        CBitmapFileInformation information;
        ASSERT_TRUE(BitmapIO::GetFileInformation(arguments.fileName, information, errors));
        ASSERT_STREQ(information.GetCompressionName(), compression);
    }
    std::stringstream text;
    text << std::ifstream(example / "path-row.xqv").rdbuf();
    std::string project = text.str();
    for (size_t at; (at = project.find(".jpg</filename>")) != std::string::npos;) project.replace(at, 4, ".tif");
    std::ofstream(folder / "path-row.xqv") << project;
}

} // namespace

TEST(JpegTiffSources, AProjectOnJpegCompressedTiffStitchesLikeItsLzwTwin)
{
    CTestTileMemory memory;
    Testing::CTempFolder temp;
    MakeTiffProject(temp / "jpeg", "jpeg");
    MakeTiffProject(temp / "lzw", "LZW");
    if (HasFatalFailure()) return;

    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> results[2];
    const char* kinds[2] = {"jpeg", "lzw"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kinds[i]);
        const fs::path output = temp / kinds[i] / "out.png";
        const SResult run = RunProgram({(temp / kinds[i] / "path-row.xqv").string(), output.string()});
        ASSERT_EQ(run.status, kExitSuccess) << run.errors;
        EXPECT_EQ(run.errors, "") << "no warnings: every photograph was read";
        Vantor::CError errors;
        results[i] = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, output.string(), nullptr);
        ASSERT_TRUE(results[i]) << errors.GetErrorText();
    }
    ASSERT_EQ(results[0]->GetWidth(), results[1]->GetWidth());
    ASSERT_EQ(results[0]->GetHeight(), results[1]->GetHeight());
    auto a = results[0]->CreateView(0, 0, 0);
    auto b = results[1]->CreateView(0, 0, 0);
    double difference = 0;
    for (int32_t y = 0; y < results[0]->GetHeight(); ++y)
        for (int32_t x = 0; x < results[0]->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c)
                difference += std::abs(a->GetPixelAddress({x, y})[c] - b->GetPixelAddress({x, y})[c]);
    EXPECT_LT(difference / (3.0 * results[0]->GetWidth() * results[0]->GetHeight()), 2.0) << "mean difference";
}
