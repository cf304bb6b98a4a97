// Files that claim far more than they hold: each is refused from its header or its first chunks,
// without taking the memory it claims (the fuzz pass runs them under its memory limit).
#include "platform/rasterfiles/RasterFile.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Platform;

namespace {

std::filesystem::path Fixture(const char* name)
{
    return Testing::SourceFolder() / "platform/rasterfiles/tests/data" / name;
}

struct SLoadResult {
    int32_t info = 0;
    int32_t load = 0;
    int32_t rows = 0;
};

SLoadResult LoadFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    SLoadResult result;
    SRasterInfo info;
    result.info = ReadRasterInfo(fd, info);
    result.load = LoadRaster(fd, 24, kRasterOrderRGB, [&](const SRasterRows&, const uint8_t*, int32_t, int32_t count) {
        result.rows += count;
        return kRasterSuccess;
    });
    ::close(fd);
    return result;
}

struct SHostileCase {
    const char* file;
    int32_t code; // of both the information and the load
};

const SHostileCase kHostileFiles[] = {
    // A text chunk of 2 GB, and of 1.6 GB after other chunks: skipped, the file ends inside it.
    {"png-text-chunk-2GB-minimal.png", kRasterTruncated},
    {"png-text-chunk-1.6GB.png", kRasterTruncated},
    {"raster16-slow-unit-9160d82612bf15cb633520f659539c354d884bf7", kRasterTruncated},
    {"raster16-slow-unit-f3ac333e179badc9645aea5d3eac87079aa30845", kRasterTruncated},
    // 30000 × 30000 interlaced colour pixels from 69 bytes: more than deflate could give.
    {"png-interlaced-30000x30000.png", kRasterTruncated},
    // A 16×16 progressive JPEG whose frame header says 60000 × 60000: fewer bytes than blocks.
    {"jpeg-progressive-60000x60000.jpg", kRasterTruncated},
    // 133 bytes: one strip of 2 × 31234 pixels of 5632 16-bit samples (671 MiB) in a compression
    // libtiff lacks.
    {"rasterfiles-tiff-timeout-133b.tif", kRasterNoMemory},
};

class HostileFiles : public ::testing::TestWithParam<SHostileCase> {};

TEST_P(HostileFiles, FailFromWhatTheFileHoldsWithoutPrintingAnything)
{
    ::testing::internal::CaptureStderr();
    const SLoadResult result = LoadFile(Fixture(GetParam().file));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result.info, GetParam().code);
    EXPECT_EQ(result.load, GetParam().code);
    EXPECT_EQ(result.rows, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileFiles, ::testing::ValuesIn(kHostileFiles), [](const auto& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.file; *c && name.size() < 40; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

// An interlaced grey PNG of the given size through libpng itself (our writer writes none).
void WriteInterlacedPng(const std::filesystem::path& path, png_uint_32 width, png_uint_32 height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_byte> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = png_byte(i * 7);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * width;
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(HostilePng, AnInterlacedPictureTheFileHoldsStillLoadsWhole)
{
    Testing::CTempFolder folder;
    const auto file = folder / "interlaced.png";
    WriteInterlacedPng(file, 19, 11);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> grey;
    const auto keep = [&](const SRasterRows& rows, const uint8_t* lines, int32_t, int32_t) {
        grey.insert(grey.end(), lines, lines + rows.width);
        return kRasterSuccess;
    };
    const int32_t code = LoadRaster(fd, 8, kRasterOrderRGB, keep);
    ::close(fd);
    ASSERT_EQ(code, kRasterSuccess);
    ASSERT_EQ(grey.size(), 19u * 11u);
    for (size_t i = 0; i < grey.size(); ++i) EXPECT_EQ(grey[i], uint8_t(i * 7)) << "pixel " << i;
}

} // namespace
