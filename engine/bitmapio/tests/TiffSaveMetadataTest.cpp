// Every TIFF save, whichever library writes it and whatever its compression, carries the save's
// metadata: copyright, software, the resolution, the EXIF directory and the colour profile, as
// libtiff reads them back.
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

struct STiffSave {
    const char* options;     // command-line save options of out.tif
    const char* library;     // the library that writes it
    uint16_t compression;    // the Compression the file gets
};

// The bit depth and the compression together decide the library. PackBits is written by LibTiff at
// 48 bits and by LeadTools at 8, and an uncompressed file by LibTiff with no options but by
// LeadTools at 4 or 1 bits. Both libraries therefore face the same metadata checks.
const STiffSave kTiffSaves[] = {
    {"", "LibTiff", COMPRESSION_NONE},
    {"-cm:lzw", "LibTiff", COMPRESSION_LZW},
    {"-cm:packbits -b:48", "LibTiff", COMPRESSION_PACKBITS},
    {"-cm:jpeg", "LeadTools", COMPRESSION_JPEG},
    {"-b:8g -cm:jpeg", "LeadTools", COMPRESSION_JPEG},
    {"-b:1 -cm:ccitt4", "LeadTools", COMPRESSION_CCITTFAX4},
    {"-b:8 -cm:packbits", "LeadTools", COMPRESSION_PACKBITS},
    {"-b:4", "LeadTools", COMPRESSION_NONE},
    {"-b:1", "LeadTools", COMPRESSION_NONE},
};

class TiffSaveMetadata : public BitmapTesting::CBitmapTest {
protected:
    TiffSaveMetadata()
    {
        metadata.SetStringTag(kTagCopyright, "Nobody");
        metadata.SetStringTag(kTagSoftware, "Quilvant");
        // The profile is stored as plain bytes. The test only compares it byte for byte, so it
        // need not be a valid ICC profile.
        metadata.SetTag(kTagIccProfile, profile.data(), profile.size(), kTagTypeByte);
        // 0x829A is 33434, the EXIF ExposureTime tag, given here as the fraction 1/125.
        const CUnsignedRational exposure{1, 125};
        metadata.SetTag(MakeTagId(kTagGroupExif, 0x829A), &exposure, sizeof exposure, kTagTypeUnsignedRational);
    }

    // The parentheses matter: they ask for 300 bytes of value 0x5A, while braces would mean a list
    // of two elements.
    const std::vector<uint8_t> profile = std::vector<uint8_t>(300, 0x5A);
    CTagMap metadata;
    Testing::CTempFolder folder;
};

TEST_F(TiffSaveMetadata, EveryCompressionKeepsCopyrightSoftwareResolutionExifAndProfile)
{
    for (const STiffSave& save : kTiffSaves) {
        SCOPED_TRACE(save.options);
        const std::string file = (folder / "out.tif").string();
        // All rows write the same name, so the previous row's file has to go first. Otherwise a
        // save that wrote nothing could pass on the old file.
        std::filesystem::remove(file);
        CStandardBitmapFileSaveArguments options;
        options.SetOutputFileName(file);
        CError refused;
        ASSERT_TRUE(options.ParseOptions(save.options, refused)) << refused.GetErrorText();
        ASSERT_TRUE(options.NormalizeCompression());
        auto source = Make(40, 30, kPixelRGBA8);
        BitmapTesting::Paint(*source, [](int32_t x, int32_t y, uint8_t* p) {
            // Cells 4 pixels wide and 3 high alternate between black and white: (4, 0) gives 1 and
            // so 255, (4, 3) gives 2 and so 0. Pure black and white with full alpha also suits the
            // 1-bit rows.
            p[0] = p[1] = p[2] = (x / 4 + y / 3) % 2 ? 255 : 0;
            p[3] = 255;
        });
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*source);
        options.ApplyTo(arguments);
        // The metadata and resolution are set after InitFromBitmap and ApplyTo, so neither call
        // can replace them.
        arguments.metadata = &metadata;
        arguments.allMetadata = 1;
        // The two resolutions differ so that swapped axes would show.
        arguments.horizontalDpi = 300;
        arguments.verticalDpi = 200;
        // The library is looked up once the arguments are complete, since the choice depends on
        // what they hold.
        ASSERT_STREQ(FindLibraryForSave(arguments)->GetName(), save.library);

        CError errors;
        auto view = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        ASSERT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {40, 30}, nullptr, arguments, nullptr))
            << errors.GetErrorText();

        TIFF* tiff = TIFFOpen(file.c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        uint16_t compression = 0, unit = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(compression, save.compression);
        const char* text = nullptr;
        // The && keeps a missing tag from handing a null pointer to std::string.
        EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_COPYRIGHT, &text) && std::string(text) == "Nobody");
        EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_SOFTWARE, &text) && std::string(text) == "Quilvant");
        float x = 0, y = 0;
        EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y));
        EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit));
        EXPECT_EQ(x, 300.0f);
        EXPECT_EQ(y, 200.0f);
        EXPECT_EQ(unit, RESUNIT_INCH);
        uint32_t profileSize = 0;
        const uint8_t* profileBytes = nullptr;
        ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profileBytes));
        // The profile bytes belong to libtiff and last only while this directory is current, so
        // they are copied and compared before the EXIF directory is read.
        EXPECT_EQ(std::vector<uint8_t>(profileBytes, profileBytes + profileSize), profile);
        toff_t exif = 0;
        ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exif));
        // Reading the EXIF directory replaces the current one in the handle. Checks of main
        // directory tags have to come before this line.
        ASSERT_TRUE(TIFFReadEXIFDirectory(tiff, exif));
        float exposure = 0;
        EXPECT_TRUE(TIFFGetField(tiff, EXIFTAG_EXPOSURETIME, &exposure));
        // libtiff returns the rational as a float, so 1/125 = 0.008 is compared with a tolerance.
        EXPECT_NEAR(exposure, 1.0 / 125, 1e-6);
        TIFFClose(tiff);

        // The picture still reads back whole.
        auto loaded = BitmapIO::LoadBitmap(manager, 0, errors, nullptr, file, nullptr);
        ASSERT_TRUE(loaded) << errors.GetErrorText();
        EXPECT_EQ(loaded->GetWidth(), 40);
        EXPECT_EQ(loaded->GetHeight(), 30);
    }
}

} // namespace
