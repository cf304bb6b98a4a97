#include "TiffTesting.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/LineTransfer.h"
#include "engine/bitmapio/tiff/TiffFile.h"
#include "engine/foundation/ProgressInterfaces.h"

using namespace TiffTesting;

namespace {

// A sample value of the fixture pattern for a depth.
uint32_t Sample(uint32_t x, uint32_t y, uint32_t c, uint16_t bits)
{
    const uint32_t v = x * 73 + y * 151 + c * 29 + 11;
    return bits >= 32 ? v : bits == 16 ? (v * 257) & 0xFFFF : v & ((1u << bits) - 1);
}

class TiffLoad : public BitmapTesting::CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        MakeManager(16);
    }

    std::string Write(const SFixture& fixture, const char* name = "in.tif")
    {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(WriteFixture(path, fixture, [&](uint32_t x, uint32_t y, uint32_t c) {
            return Sample(x, y, c, fixture.bitsPerSample);
        }));
        return path;
    }

    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& path, CError& errors, IProgressNotifier2* progress = nullptr)
    {
        CBitmapFileInformation information;
        if (!GetTiffLibrary()->GetFileInformation(path, information, errors)) return nullptr;
        return GetTiffLibrary()->Load(path, {}, progress, information, manager, 0, errors);
    }

    Testing::CTempFolder folder;
};

class CCancelAt final : public IProgressNotifier2 {
public:
    bool SetProgress(double fraction) override { return fraction < 0.5; }
    void SetText(const char*) override {}
    void Restart(const char*) override {}
};

} // namespace

// Strips and tiles that end part-way past the image, through both readers, top-down and bottom-up.
TEST_F(TiffLoad, ReadsStripAndTileFilesWithPartialEdgesThroughBothReaders)
{
    struct SCase {
        const char* name;
        uint16_t bits, samples, extra, compression, orientation;
        uint32_t rowsPerStrip, tile;
    };
    const SCase cases[] = {
        {"rgb8 strips direct", 8, 3, 0, COMPRESSION_NONE, ORIENTATION_TOPLEFT, 5, 0},
        {"rgb8 strips rgba", 8, 3, 0, COMPRESSION_LZW, ORIENTATION_TOPLEFT, 5, 0},
        {"grey8 strips direct", 8, 1, 0, COMPRESSION_NONE, ORIENTATION_TOPLEFT, 7, 0},
        {"rgba16 strips direct", 16, 4, 1, COMPRESSION_PACKBITS, ORIENTATION_TOPLEFT, 6, 0},
        {"grey16 tiles direct", 16, 1, 0, COMPRESSION_LZW, ORIENTATION_TOPLEFT, 0, 16},
        {"grey-alpha8 tiles direct", 8, 2, 1, COMPRESSION_NONE, ORIENTATION_TOPLEFT, 0, 16},
        {"rgb8 tiles rgba", 8, 3, 0, COMPRESSION_LZW, ORIENTATION_TOPLEFT, 0, 16},
        {"rgb8 bottom-up strips rgba", 8, 3, 0, COMPRESSION_LZW, ORIENTATION_BOTLEFT, 5, 0},
        {"grey16 bottom-up strips direct", 16, 1, 0, COMPRESSION_NONE, ORIENTATION_BOTLEFT, 5, 0},
        {"rgb8 bottom-up tiles rgba", 8, 3, 0, COMPRESSION_LZW, ORIENTATION_BOTLEFT, 0, 16},
    };
    const uint32_t width = 37, height = 23;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFixture fixture;
        fixture.width = width;
        fixture.height = height;
        fixture.bitsPerSample = c.bits;
        fixture.samplesPerPixel = c.samples;
        fixture.extraSamples = c.extra;
        fixture.photometric = c.samples - c.extra == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
        fixture.compression = c.compression;
        fixture.orientation = c.orientation;
        fixture.rowsPerStrip = c.rowsPerStrip;
        fixture.tileWidth = fixture.tileLength = c.tile;
        CError errors;
        auto bitmap = Load(Write(fixture), errors);
        ASSERT_TRUE(bitmap) << errors.GetErrorText();
        const bool grey = c.samples - c.extra == 1;
        EXPECT_EQ(bitmap->GetPixelKind(), grey ? (c.bits == 16 ? kPixelGrey16 : kPixelGrey8)
                                               : (c.bits == 16 ? kPixelRGBA16 : kPixelRGBA8));
        auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const uint32_t top = c.bits == 16 ? 0xFFFF : 0xFF;
        int wrong = 0;
        for (uint32_t fileRow = 0; fileRow < height; ++fileRow) {
            const int32_t y = c.orientation == ORIENTATION_BOTLEFT ? int32_t(fileRow) : int32_t(height - 1 - fileRow);
            for (uint32_t x = 0; x < width; ++x) {
                std::vector<uint32_t> expected;
                for (uint32_t s = 0; s < uint32_t(c.samples - c.extra); ++s) expected.push_back(Sample(x, fileRow, s, c.bits));
                expected.push_back(c.extra && Sample(x, fileRow, c.samples - 1, c.bits) == 0 ? 0 : top);
                wrong += PixelSamples(*view, int32_t(x), y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Every pixel comes from the file: no tile is filled with void pixels first, yet beyond the
        // picture's edge the tile is void, whatever the slot held before.
        EXPECT_EQ(bitmap->GetTileStore().GetVoidFills(), 0u);
        EXPECT_TRUE(BitmapTesting::OutsideIsVoid(*bitmap));
    }
}

TEST_F(TiffLoad, JoinsEightBitPlanesAndReadsOneBitPictures)
{
    SFixture planar;
    planar.width = 11;
    planar.height = 9;
    planar.samplesPerPixel = 3;
    planar.photometric = PHOTOMETRIC_RGB;
    planar.planar = PLANARCONFIG_SEPARATE;
    planar.rowsPerStrip = 4;
    CError errors;
    auto bitmap = Load(Write(planar, "planar.tif"), errors);
    ASSERT_TRUE(bitmap) << errors.GetErrorText();
    auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    EXPECT_EQ(PixelSamples(*view, 3, 8), (std::vector<uint32_t>{Sample(3, 0, 0, 8), Sample(3, 0, 1, 8), Sample(3, 0, 2, 8), 255}));

    SFixture bits;
    bits.width = 13;
    bits.height = 3;
    bits.bitsPerSample = 1;
    const std::string path = (folder / "bits.tif").string();
    ASSERT_TRUE(WriteFixture(path, bits, [](uint32_t x, uint32_t y, uint32_t) { return (x + y) & 1; }));
    auto black = Load(path, errors);
    ASSERT_TRUE(black) << errors.GetErrorText();
    EXPECT_EQ(black->GetPixelKind(), kPixelGrey8);
    auto blackView = black->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    EXPECT_EQ(PixelSamples(*blackView, 0, 2), (std::vector<uint32_t>{0, 255}));
    EXPECT_EQ(PixelSamples(*blackView, 1, 2), (std::vector<uint32_t>{255, 255}));
}

// Layouts that no reader delivers faithfully are refused, never loaded as garbage.
TEST_F(TiffLoad, RefusesSampleLayoutsItCannotRead)
{
    struct SCase {
        const char* name;
        uint16_t bits, samples, photometric, compression, planar, sampleFormat;
        int32_t message;
    };
    const SCase cases[] = {
        {"float", 32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, SAMPLEFORMAT_IEEEFP,
         kMessageImageTypeNotSupported},
        {"signed", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, SAMPLEFORMAT_INT,
         kMessageImageTypeNotSupported},
        {"12-bit", 12, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT,
         kMessageBitsPerPixelNotSupported},
        {"32-bit", 32, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT,
         kMessageBitsPerPixelNotSupported},
        {"planar 16-bit", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE, SAMPLEFORMAT_UINT,
         kMessageImageTypeNotSupported},
        {"16-bit min-is-white", 16, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT,
         kMessageImageTypeNotSupported},
        {"deflate", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_DEFLATE, PLANARCONFIG_CONTIG,
         SAMPLEFORMAT_UINT, kMessageTiffCompressionRefused},
        {"LogL", 8, 1, PHOTOMETRIC_LOGL, COMPRESSION_NONE, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT,
         kMessageTiffLogLuminance},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFixture fixture;
        fixture.width = 5;
        fixture.height = 4;
        fixture.bitsPerSample = c.bits;
        fixture.samplesPerPixel = c.samples;
        fixture.photometric = c.photometric;
        fixture.compression = c.compression;
        fixture.planar = c.planar;
        fixture.sampleFormat = c.sampleFormat;
        const std::string path = Write(fixture);
        CError errors;
        EXPECT_FALSE(Load(path, errors));
        EXPECT_EQ(errors.GetErrorId(), c.message) << errors.GetErrorText();
    }
}

TEST_F(TiffLoad, CancelledLoadGivesNoBitmap)
{
    SFixture fixture;
    fixture.width = 8;
    fixture.height = 40;
    fixture.rowsPerStrip = 4;
    CCancelAt cancel;
    CError errors;
    EXPECT_FALSE(Load(Write(fixture), errors, &cancel));
    EXPECT_EQ(errors.GetErrorId(), kMessageCancelled);
}

TEST_F(TiffLoad, DamagedStripDataFailsTheLoad)
{
    SFixture fixture;
    fixture.width = 64;
    fixture.height = 64;
    fixture.samplesPerPixel = 3;
    fixture.photometric = PHOTOMETRIC_RGB;
    fixture.compression = COMPRESSION_LZW;
    fixture.rowsPerStrip = 16;
    const std::string path = Write(fixture);
    uint64_t second = 0, length = 0;
    {
        CLibTiffFile file(path, "r");
        second = TIFFGetStrileOffset(file.tiff, 1);
        length = TIFFGetStrileByteCount(file.tiff, 1);
    }
    Bytes bytes = ReadFileBytes(path);
    ASSERT_LE(second + length, bytes.size());
    std::fill(bytes.begin() + ptrdiff_t(second), bytes.begin() + ptrdiff_t(second + length), 0xFF);
    WriteFileBytes(path, bytes);
    CError errors;
    CBitmapFileInformation information;
    ASSERT_TRUE(GetTiffLibrary()->GetFileInformation(path, information, errors));
    EXPECT_FALSE(GetTiffLibrary()->Load(path, {}, nullptr, information, manager, 0, errors));
    EXPECT_EQ(errors.GetErrorId(), kMessageFileNotRecognised);
}

TEST_F(TiffLoad, FileInformationDescribesTheFile)
{
    struct SCase {
        const char* name;
        uint16_t samples, extra, photometric, bits, compression, unit;
        float resolution;
        bool recognised;
        int32_t dpi;
        const char* compressionName;
    };
    const SCase cases[] = {
        {"centimetres", 1, 0, PHOTOMETRIC_MINISBLACK, 8, COMPRESSION_NONE, RESUNIT_CENTIMETER, 100, true, 254, "none"},
        {"no resolution", 3, 0, PHOTOMETRIC_RGB, 8, COMPRESSION_LZW, 0, 0, true, 150, "LZW"},
        {"inches", 4, 1, PHOTOMETRIC_RGB, 16, COMPRESSION_PACKBITS, RESUNIT_INCH, 299.6f, true, 300, "packbits"},
        {"jpeg", 3, 0, PHOTOMETRIC_RGB, 8, COMPRESSION_JPEG, 0, 0, false, 0, ""},
        {"ycbcr, named for the common-formats library", 3, 0, PHOTOMETRIC_YCBCR, 8, COMPRESSION_NONE, 0, 0, true, 150, "none"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFixture fixture;
        fixture.width = 16;
        fixture.height = 16;
        fixture.samplesPerPixel = c.samples;
        fixture.extraSamples = c.extra;
        fixture.photometric = c.photometric;
        fixture.bitsPerSample = c.bits;
        fixture.compression = c.compression;
        fixture.moreFields = [&](TIFF* t) {
            if (c.resolution > 0) {
                TIFFSetField(t, TIFFTAG_XRESOLUTION, double(c.resolution));
                TIFFSetField(t, TIFFTAG_YRESOLUTION, double(c.resolution));
                TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, c.unit);
            }
            if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        };
        const std::string path = Write(fixture);
        CBitmapFileInformation information;
        CError errors;
        ASSERT_EQ(GetTiffLibrary()->GetFileInformation(path, information, errors), c.recognised);
        if (!c.recognised) continue;
        EXPECT_STREQ(information.GetLibraryName(), c.photometric == PHOTOMETRIC_YCBCR ? "LeadTools" : "LibTiff");
        EXPECT_STREQ(information.GetFormatName(), "tif");
        EXPECT_STREQ(information.GetCompressionName(), c.compressionName);
        EXPECT_EQ(information.horizontalDpi, c.dpi);
        EXPECT_EQ(information.verticalDpi, c.dpi);
        EXPECT_EQ(information.width, 16);
        EXPECT_EQ(information.grey, c.samples - c.extra == 1);
        EXPECT_EQ(information.alpha, c.extra != 0);
        EXPECT_EQ(information.channelCount, c.samples);
        EXPECT_EQ(information.bitsPerPixel, c.bits * c.samples);
    }
    CBitmapFileInformation information;
    CError errors;
    const std::string text = (folder / "text.tif").string();
    WriteFileBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f', 'f'});
    EXPECT_FALSE(GetTiffLibrary()->GetFileInformation(text, information, errors));
}

TEST_F(TiffLoad, PaletteKeepsEightBitValuesAndTakesHighBytesOfSixteenBitOnes)
{
    struct SCase {
        uint16_t scale; // 1: values below 256; 257: 16-bit values
        bool colourMap;
    };
    for (const SCase& c : {SCase{1, true}, SCase{257, true}, SCase{1, false}}) {
        SFixture fixture;
        fixture.width = 4;
        fixture.height = 1;
        fixture.photometric = c.colourMap ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (int i = 0; i < 256; ++i) {
            red[i] = uint16_t((255 - i) * c.scale);
            green[i] = uint16_t((i / 2) * c.scale);
            blue[i] = uint16_t(i * c.scale);
        }
        if (c.colourMap) fixture.moreFields = [&](TIFF* t) { TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()); };
        const std::string path = Write(fixture);
        CTiffFile file(path, "rCm");
        ASSERT_TRUE(file.IsOpen());
        auto bitmap = Make(1, 1, kPixelGrey8);
        CError errors;
        CLineTransfer transfer(bitmap->CreateView(0, 1, 0), &errors, {0, 0}, {1, 1});
        CBitmapIOTiffLibrary::ReadPalette(file, 8, transfer);
        const auto& palette = transfer.GetPalette();
        if (c.colourMap) {
            EXPECT_EQ(palette[10][0], 10);  // blue
            EXPECT_EQ(palette[10][1], 5);   // green
            EXPECT_EQ(palette[10][2], 245); // red
        } else {
            EXPECT_EQ(palette[200][0], 200);
            EXPECT_EQ(palette[200][2], 200);
        }
    }
}

#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/BitmapFileFormat.h"

TEST_F(TiffLoad, ProgramRegistryReadsTiffThroughTheLibrary)
{
    const CBitmapFileFormat* format = BitmapIO::FindFormat("TIFF");
    ASSERT_TRUE(format);
    EXPECT_STREQ(format->name, "tif");
    EXPECT_EQ(format->GetCompressions().size(), 5u);
    SFixture fixture;
    fixture.width = 6;
    fixture.height = 5;
    const std::string path = Write(fixture);
    CBitmapFileInformation information;
    CError errors;
    ASSERT_TRUE(BitmapIO::GetFileInformation(path, information, errors)) << errors.GetErrorText();
    EXPECT_STREQ(information.GetLibraryName(), "LibTiff");
    auto bitmap = BitmapIO::LoadBitmap(manager, 0, errors, nullptr, path, nullptr);
    ASSERT_TRUE(bitmap) << errors.GetErrorText();
    EXPECT_EQ(bitmap->GetWidth(), 6);
}

// A YCbCr file is named for the common-formats library, which loads it through libtiff's RGBA
// reader: neutral chroma gives grey colours of the luma.
TEST_F(TiffLoad, AYCbCrFileLoadsThroughTheCommonFormatsLibrary)
{
    SFixture fixture;
    fixture.width = 6;
    fixture.height = 4;
    fixture.samplesPerPixel = 3;
    fixture.photometric = PHOTOMETRIC_YCBCR;
    fixture.moreFields = [](TIFF* t) { TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); };
    const std::string path = (folder / "ycbcr.tif").string();
    ASSERT_TRUE(WriteFixture(path, fixture, [](uint32_t x, uint32_t y, uint32_t c) {
        return c == 0 ? 40 + x * 30 + y * 5 : 128;
    }));
    CError errors;
    auto bitmap = BitmapIO::LoadBitmap(manager, 0, errors, nullptr, path, nullptr);
    ASSERT_TRUE(bitmap) << errors.GetErrorText();
    EXPECT_EQ(bitmap->GetPixelKind(), kPixelRGBA8);
    auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint8_t* p = view->GetPixelAddressFast({x, 3 - y}); // bitmap rows count from the bottom
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 40 + x * 30 + y * 5, 2) << x << "," << y;
        }
}
