// Which library and which record write a save, from the output name and the save options as the
// command line gives them, for every row of the common-formats library's save table that a save
// can reach and for the TIFF and PSD libraries' own saves; each save is written and read back
// through the registry with its format, compression and pixels. Rows no save reaches: the JPEG
// TIFF variants 24 and 22 (code 11 comes first; the raster layer's tests write them) and the grey
// JPEG codes 21, 23 and 10 (code 98 takes every colour type; 10 is the JFIF code of saves with
// metadata but no EXIF, see LeadToolsLibraryTest).
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/LeadToolsFormats.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

enum class ESource { Cube, BlackWhite, Smooth };
enum class EExpect { Exact, Grey, Lossy, LossyGrey };

struct SRoute {
    const char* name;     // the output file's name
    const char* options;  // command-line save options
    const char* library;  // the library that saves
    int32_t code;         // its save-table code (common-formats library), else -1
    ESource source;
    const char* readLibrary;
    const char* readFormat;
    const char* readCompression; // null: not checked
    EExpect expect;
};

const SRoute kRoutes[] = {
    {"out.bmp", "", "LeadTools", 6, ESource::Cube, "LeadTools", "bmp", nullptr, EExpect::Exact},
    {"out.bmp", "-f:os2", "LeadTools", 74, ESource::Cube, "LeadTools", "os2", nullptr, EExpect::Exact},
    {"out.pcx", "", "LeadTools", 1, ESource::Cube, "LeadTools", "pcx", nullptr, EExpect::Exact},
    {"out.tga", "", "LeadTools", 4, ESource::Cube, "LeadTools", "tga", nullptr, EExpect::Exact},
    {"out.ras", "", "LeadTools", 55, ESource::Cube, "LeadTools", "ras", nullptr, EExpect::Exact},
    {"out.png", "", "LeadTools", 75, ESource::Cube, "LeadTools", "png", nullptr, EExpect::Exact},
    {"out.psd", "", "LeadTools", 76, ESource::Cube, "LeadTools", "psd", nullptr, EExpect::Exact},
    {"out.psd", "-b:8g", "LeadTools", 76, ESource::Cube, "LeadTools", "psd", nullptr, EExpect::Grey},
    {"out.psd", "-b:48", "LeadTools", 76, ESource::Cube, "LeadTools", "psd", nullptr, EExpect::Exact},
    {"out.tif", "-cm:jpeg", "LeadTools", 11, ESource::Smooth, "LeadTools", "tif", "jpeg", EExpect::Lossy},
    {"out.tif", "-c:80", "LeadTools", 11, ESource::Smooth, "LeadTools", "tif", "jpeg", EExpect::Lossy},
    {"out.tif", "-b:8g -cm:jpeg", "LeadTools", 11, ESource::Smooth, "LeadTools", "tif", "jpeg", EExpect::LossyGrey},
    {"out.tif", "-b:1 -cm:ccitt4", "LeadTools", 25, ESource::BlackWhite, "LibTiff", "tif", "ccitt4", EExpect::Grey},
    {"out.tif", "-b:8 -cm:packbits", "LeadTools", 87, ESource::Cube, "LibTiff", "tif", "packbits", EExpect::Exact},
    {"out.tif", "-b:1", "LeadTools", 3, ESource::BlackWhite, "LibTiff", "tif", "none", EExpect::Grey},
    {"out.tif", "-b:4", "LeadTools", 3, ESource::BlackWhite, "LibTiff", "tif", "none", EExpect::Exact},
    {"out.tif", "-b:8", "LeadTools", 3, ESource::Cube, "LibTiff", "tif", "none", EExpect::Exact},
    {"out.jpg", "", "LeadTools", 98, ESource::Smooth, "LeadTools", "jpg", nullptr, EExpect::Lossy},
    // The TIFF library's own saves: grey and colour, 8 and 16 bits, with alpha.
    {"out.tif", "", "LibTiff", -1, ESource::Cube, "LibTiff", "tif", "none", EExpect::Exact},
    {"out.tif", "-cm:lzw", "LibTiff", -1, ESource::Cube, "LibTiff", "tif", "LZW", EExpect::Exact},
    {"out.tif", "-cm:packbits -b:48", "LibTiff", -1, ESource::Cube, "LibTiff", "tif", "packbits", EExpect::Exact},
    {"out.tif", "-b:8g", "LibTiff", -1, ESource::Cube, "LibTiff", "tif", "none", EExpect::Grey},
    {"out.tif", "-b:32", "LibTiff", -1, ESource::Cube, "LibTiff", "tif", "none", EExpect::Exact},
    // The layered writer, without layers: one layer, the picture as the merged image.
    {"out.psd", "-f:psd-ml", "MLPSD", -1, ESource::Cube, "LeadTools", "psd", nullptr, EExpect::Exact},
};

// Red, green and blue of a pixel of any stored kind, 8 bits each.
void ReadRgb(const uint8_t* p, PixelKind kind, int rgb[3])
{
    switch (kind) {
    case kPixelGrey8: rgb[0] = rgb[1] = rgb[2] = p[0]; break;
    case kPixelGrey16: rgb[0] = rgb[1] = rgb[2] = p[1]; break;
    case kPixelRGBA8: rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0]; break;
    default: rgb[0] = p[5], rgb[1] = p[3], rgb[2] = p[1]; break;
    }
}

class SaveRouting : public BitmapTesting::CBitmapTest {
protected:
    // Colours all on the 256-colour palette's cube, black and white only, or gradients (for JPEG).
    CSmartPtr<CMultiResolutionBitmap> MakeSource(ESource source)
    {
        auto bitmap = Make(45, 37, kPixelRGBA8);
        BitmapTesting::Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* p) {
            const int v = x / 3 + y / 2 * 5;
            if (source == ESource::BlackWhite) p[0] = p[1] = p[2] = (x / 2 + y / 3) % 2 ? 255 : 0;
            else if (source == ESource::Smooth) p[0] = 128, p[1] = uint8_t(y * 6), p[2] = uint8_t(x * 5);
            else p[0] = uint8_t(v % 6 * 51), p[1] = uint8_t(v / 6 % 6 * 51), p[2] = uint8_t(v / 36 % 6 * 51);
            p[3] = 255;
        });
        return bitmap;
    }

    Testing::CTempFolder folder;
};

TEST_F(SaveRouting, EachSaveGoesToItsLibraryAndRecordAndReadsBack)
{
    for (const SRoute& route : kRoutes) {
        SCOPED_TRACE(std::string(route.name) + " " + route.options);
        const std::string file = (folder / route.name).string();
        std::filesystem::remove(file);
        CStandardBitmapFileSaveArguments options;
        options.SetOutputFileName(file);
        CError refused;
        ASSERT_TRUE(options.ParseOptions(route.options, refused)) << refused.GetErrorText();
        ASSERT_TRUE(options.NormalizeCompression());
        auto source = MakeSource(route.source);
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*source);
        options.ApplyTo(arguments);

        const CSmartPtr<CBitmapIOLibrary> library = FindLibraryForSave(arguments);
        ASSERT_TRUE(library);
        EXPECT_STREQ(library->GetName(), route.library);
        if (route.code >= 0) {
            const SLeadToolsSaveFormat* entry = FindLeadToolsSaveFormat(arguments);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->code, route.code);
        }

        CError errors;
        auto view = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        ASSERT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {45, 37}, nullptr, arguments, nullptr))
            << errors.GetErrorText();
        CBitmapFileInformation information;
        ASSERT_TRUE(BitmapIO::GetFileInformation(file, information, errors)) << errors.GetErrorText();
        EXPECT_STREQ(information.GetLibraryName(), route.readLibrary);
        EXPECT_STREQ(information.GetFormatName(), route.readFormat);
        if (route.readCompression) EXPECT_STREQ(information.GetCompressionName(), route.readCompression);
        const bool greyExpected = route.expect == EExpect::Grey || route.expect == EExpect::LossyGrey;
        EXPECT_EQ(information.grey, greyExpected);
        auto loaded = BitmapIO::LoadBitmap(manager, 0, errors, nullptr, file, nullptr);
        ASSERT_TRUE(loaded) << errors.GetErrorText();
        ASSERT_EQ(loaded->GetWidth(), 45);
        ASSERT_EQ(loaded->GetHeight(), 37);

        auto from = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        auto to = loaded->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        int worst = 0;
        double total = 0;
        for (int32_t y = 0; y < 37; ++y)
            for (int32_t x = 0; x < 45; ++x) {
                int a[3], b[3];
                ReadRgb(from->GetPixelAddressFast({x, y}), kPixelRGBA8, a);
                ReadRgb(to->GetPixelAddressFast({x, y}), loaded->GetPixelKind(), b);
                if (greyExpected) a[0] = a[1] = a[2] = (a[0] * 299 + a[1] * 587 + a[2] * 114 + 500) / 1000;
                for (int c = 0; c < 3; ++c) {
                    worst = std::max(worst, std::abs(a[c] - b[c]));
                    total += std::abs(a[c] - b[c]);
                }
            }
        if (route.expect == EExpect::Exact) EXPECT_EQ(worst, 0);
        else if (route.expect == EExpect::Grey) EXPECT_LE(worst, 1);
        else EXPECT_LT(total / (45 * 37 * 3), 4) << "mean difference";
    }
}

// The "ccitt4" format names no file type of its own (no option or extension reaches it): any
// picture becomes a black-and-white group 4 TIFF.
TEST_F(SaveRouting, TheCcittFormatWritesABlackAndWhiteGroup4Tiff)
{
    auto source = MakeSource(ESource::BlackWhite);
    CBitmapFileSaveArguments arguments;
    arguments.InitFromBitmap(*source);
    arguments.fileName = (folder / "fax.tif").string();
    arguments.SetFormatName("ccitt4");
    ASSERT_TRUE(FindLeadToolsSaveFormat(arguments));
    EXPECT_EQ(FindLeadToolsSaveFormat(arguments)->code, 29);
    CError errors;
    auto view = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    ASSERT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {45, 37}, nullptr, arguments, nullptr)) << errors.GetErrorText();
    CBitmapFileInformation information;
    ASSERT_TRUE(BitmapIO::GetFileInformation(arguments.fileName, information, errors)) << errors.GetErrorText();
    EXPECT_STREQ(information.GetCompressionName(), "ccitt4");
    EXPECT_EQ(information.bitsPerPixel, 1);
    auto loaded = BitmapIO::LoadBitmap(manager, 0, errors, nullptr, arguments.fileName, nullptr);
    ASSERT_TRUE(loaded) << errors.GetErrorText();
    auto from = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    auto to = loaded->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 45; ++x) ASSERT_EQ(from->GetPixelAddressFast({x, y})[0], to->GetPixelAddressFast({x, y})[0]);
}

TEST_F(SaveRouting, FormatsNoLibraryWritesAreRefusedNotReplaced)
{
    struct SRefused { const char* name; const char* options; bool known; };
    for (const SRefused& r : {SRefused{"out.fpx", "", false}, SRefused{"out.pct", "", false},
                              SRefused{"out.pcd", "", false}, SRefused{"out.xyz", "", false},
                              SRefused{"out.png", "-f:fpx", false}, SRefused{"out", "-f:nosuch", false},
                              SRefused{"out.psd", "-b:1", true}, SRefused{"out.psd", "-b:8", true}}) {
        SCOPED_TRACE(std::string(r.name) + " " + r.options);
        CStandardBitmapFileSaveArguments options;
        options.SetOutputFileName((folder / r.name).string());
        CError refused;
        ASSERT_TRUE(options.ParseOptions(r.options, refused)) << refused.GetErrorText();
        ASSERT_EQ(options.NormalizeCompression(), r.known);
        if (!r.known) continue;
        CBitmapFileSaveArguments arguments;
        options.ApplyTo(arguments);
        EXPECT_FALSE(FindLibraryForSave(arguments)) << "a flat PSD holds grey or colour pictures only";
    }
}

} // namespace
