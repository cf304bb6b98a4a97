// The TIFF writer's forms as libtiff reads their tags, TIFF files written by libtiff itself (JPEG in
// tiles, JPEG with RGB photometric) read back, and flat PSD/PSB files of each mode read.
#include "platform/rasterfiles/RasterFile.h"

#include "LargestAllocation.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <tuple>
#include <vector>

using namespace Platform;

namespace {

using Bytes = std::vector<uint8_t>;

// Closes at scope end, which also covers a failed ASSERT, since that returns from the test early.
struct SFd {
    int fd;
    ~SFd() { ::close(fd); }
};

// Writes rows of the colour (or grey) pattern: value (x * 4 + y * 3 + c * 60) % 256.
int32_t Save(const std::filesystem::path& file, int32_t format, int32_t bits, bool grey, int32_t width = 40,
             int32_t height = 20)
{
    SFd fd{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    SRasterRows source;
    source.width = width;
    source.height = height;
    source.grey = grey;
    // The source always has 8 bits a channel; bits below is the depth wanted in the file, so
    // palette and 1-bit cases make the writer convert.
    source.bitsPerPixel = grey ? 8 : 24;
    SRasterSaveOptions options;
    options.format = format;
    options.bitsPerPixel = bits;
    options.qualityFactor = 2;
    options.horizontalDpi = options.verticalDpi = 200;
    // y is the first row of the block and i counts within it, so the pattern stays right however
    // many rows are asked at once. At x 10, row 5, c 1 the value is 40 + 15 + 60 = 115.
    return SaveRaster(fd.fd, source, options, [&](const SRasterRows& rows, uint8_t* line, int32_t y, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            for (int32_t x = 0; x < rows.width; ++x)
                for (int32_t c = 0; c < (grey ? 1 : 3); ++c)
                    line[size_t(i) * rows.bytesPerLine + size_t(x * (grey ? 1 : 3) + c)] = uint8_t((x * 4 + (y + i) * 3 + c * 60) % 256);
        return kRasterSuccess;
    });
}

struct STags {
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, photometric = 0, bits = 0, samples = 0;
    bool colourMap = false;
};

// Goes through libtiff rather than ReadRasterInfo, so the writer is judged by an independent
// reader. A file that cannot be opened gives all zeros, which then fail the comparisons of the
// caller.
STags ReadTags(const std::filesystem::path& file)
{
    STags tags;
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (!tiff) return tags;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tags.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tags.height);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    // The defaulted form supplies the standard's value of 1 when the tag is absent, where the
    // plain call would leave the field at 0.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &tags.samples);
    // libtiff hands back pointers to its own tables, which end with TIFFClose; only whether the
    // tag exists is kept.
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    tags.colourMap = TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b) != 0;
    TIFFClose(tiff);
    return tags;
}

// Loads as 24-bit colour rows from the top; the format's information into info.
int32_t LoadColour(const std::filesystem::path& file, SRasterInfo& info, Bytes& pixels)
{
    SFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    int32_t code = ReadRasterInfo(fd.fd, info);
    if (code != kRasterSuccess) return code;
    // Sized from the header before any row arrives, since the callback writes straight to its
    // row's place. The casts come before the products so that large sides do not overflow 32 bits.
    pixels.assign(size_t(info.width) * size_t(info.height) * 3, 0);
    // Takes each call as one row counted from the top: the count is ignored and the orientation is
    // not looked at. A reader that gave several rows a call would leave the others zero here.
    return LoadRaster(fd.fd, 24, kRasterOrderRGB, [&](const SRasterRows& rows, const uint8_t* line, int32_t y, int32_t) {
        std::memcpy(pixels.data() + size_t(y) * size_t(rows.width) * 3, line, size_t(rows.width) * 3);
        return kRasterSuccess;
    });
}

class TiffWriter : public ::testing::Test {
protected:
    Testing::CTempFolder folder;
};

TEST_F(TiffWriter, EachCodeWritesItsCompressionAndPhotometric)
{
    // The first three fields are what Save is asked for, the rest what libtiff must find in the
    // file. Palette pictures have one sample a pixel and a colour map; 1-bit ones have no map, and
    // the CCITT forms count white as zero.
    struct SCase {
        int32_t format, bits;
        bool grey;
        uint16_t compression, photometric, bitsPerSample, samples;
        bool colourMap;
    } cases[] = {
        {kRasterTiffJpeg, 24, false, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 8, 3, false},
        {kRasterTiffJpeg422, 24, false, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 8, 3, false},
        {kRasterTiffJpeg, 0, true, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 8, 1, false},
        {kRasterTiffCcitt4, 1, false, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1, false},
        {kRasterCcitt4, 1, true, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1, false},
        {kRasterTiffPackBits, 8, false, COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE, 8, 1, true},
        {kRasterTiffPackBits, 1, false, COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 1, 1, false},
        {kRasterTiff, 4, false, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 4, 1, true},
        {kRasterTiff, 1, false, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, 1, false},
    };
    const auto file = folder / "out.tif";
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " bits " << c.bits);
        // 300 pixels at 1 bit take 37.5 bytes, so rows end inside a byte.
        ASSERT_EQ(Save(file, c.format, c.bits, c.grey, 300, 150), kRasterSuccess);
        const STags tags = ReadTags(file);
        EXPECT_EQ(tags.width, 300u);
        EXPECT_EQ(tags.height, 150u);
        EXPECT_EQ(tags.compression, c.compression);
        EXPECT_EQ(tags.photometric, c.photometric);
        EXPECT_EQ(tags.bits, c.bitsPerSample);
        EXPECT_EQ(tags.samples, c.samples);
        EXPECT_EQ(tags.colourMap, c.colourMap);
        SRasterInfo info;
        Bytes pixels;
        // Only the code is checked, as several of these forms reduce the colours of the pattern.
        EXPECT_EQ(LoadColour(file, info, pixels), kRasterSuccess);
    }
}

TEST_F(TiffWriter, JpegCannotCarryPaletteRows)
{
    // JPEG compresses sample values, and a small error in a palette index would be another colour
    // altogether. CCITT holds 1-bit rows only, hence the refusal of 24 bits below.
    EXPECT_EQ(Save(folder / "x.tif", kRasterTiffJpeg, 8, false), kRasterInvalidParameter);
    EXPECT_EQ(Save(folder / "x.tif", kRasterTiffCcitt4, 24, false), kRasterInvalidParameter);
}

TEST_F(TiffWriter, JpegTiffReadsBackCloseToThePicture)
{
    const auto file = folder / "jpeg.tif";
    ASSERT_EQ(Save(file, kRasterTiffJpeg, 24, false, 64, 48), kRasterSuccess);
    SRasterInfo info;
    Bytes pixels;
    ASSERT_EQ(LoadColour(file, info, pixels), kRasterSuccess);
    EXPECT_EQ(info.format, kRasterTiffJpeg);
    EXPECT_STREQ(info.compression, "jpeg");
    EXPECT_EQ(info.horizontalDpi, 200);
    // A mean, not a largest difference: the pattern falls from 252 to 0 where it wraps, as at x 34
    // for the third channel of row 0, and JPEG blurs such edges strongly.
    double error = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            for (int32_t c = 0; c < 3; ++c)
                error += std::abs(int(pixels[size_t((y * 64 + x) * 3 + c)]) - (x * 4 + y * 3 + c * 60) % 256);
    EXPECT_LT(error / (64 * 48 * 3), 6) << "mean difference";
}

// A JPEG-compressed TIFF in 16 x 16 tiles, RGB photometric, written by libtiff directly.
TEST(TiffReader, TiledJpegWithRgbPhotometricIsRead)
{
    Testing::CTempFolder folder;
    const auto file = folder / "tiled.tif";
    // Makes 3 x 2 tiles that cover 48 x 32 pixels, so the reader has to crop the right column and
    // the bottom row.
    const uint32_t width = 40, height = 24, tile = 16;
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    // This tag belongs to the JPEG codec, so libtiff knows it only after the compression has been
    // set.
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
    Bytes buffer(tile * tile * 3);
    for (uint32_t ty = 0; ty < height; ty += tile)
        for (uint32_t tx = 0; tx < width; tx += tile) {
            // Left half red, right half blue.
            for (uint32_t i = 0; i < tile * tile; ++i) {
                // tx + i % tile is the column in the whole picture. The border at 20 runs through
                // the middle tiles, whose first four columns are red.
                const bool left = tx + i % tile < width / 2;
                buffer[i * 3] = left ? 220 : 10, buffer[i * 3 + 1] = 10, buffer[i * 3 + 2] = left ? 10 : 220;
            }
            // A tile is always written in full, including the part beyond the picture's edge.
            ASSERT_GE(TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, tx, ty, 0, 0), buffer.data(), tsize_t(buffer.size())), 0);
        }
    // Closing writes the directory, without which the file could not be read below.
    TIFFClose(tiff);

    SRasterInfo info;
    Bytes pixels;
    ASSERT_EQ(LoadColour(file, info, pixels), kRasterSuccess);
    EXPECT_EQ(info.format, kRasterTiffJpeg);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 24);
    // The points lie in the first and last tiles of both tile rows, well away from the border at
    // 20, so a tolerance of 20 needs to cover only ordinary JPEG loss.
    for (uint32_t y : {0u, 23u})
        for (uint32_t x : {2u, 37u}) {
            const uint8_t* p = pixels.data() + (y * width + x) * 3;
            EXPECT_NEAR(p[0], x < 20 ? 220 : 10, 20) << x << "," << y;
            EXPECT_NEAR(p[2], x < 20 ? 10 : 220, 20) << x << "," << y;
        }
}

TEST(TiffReader, DamagedTiffFailsWithACode)
{
    Testing::CTempFolder folder;
    const auto file = folder / "bad.tif";
    // The mark and version are those of a TIFF, but the directory at offset 8 is text: its entry
    // count reads as 0x6568, or 25960. The file must therefore be recognised and then fail as a
    // bad TIFF.
    const Bytes bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    SRasterInfo info;
    Bytes pixels;
    const int32_t code = LoadColour(file, info, pixels);
    EXPECT_LT(code, 0);
    EXPECT_NE(code, kRasterUnknownFormat);
}

// ---- PSD ----

struct SPsdBuilder {
    Bytes bytes;
    bool psb = false;
    // Keeps the low byte only, which lets U16 and U32 pass shifted values without masking; they
    // build big-endian fields from it.
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v >> 8), U8(v); }
    void U32(uint32_t v) { U16(v >> 16), U16(v); }
    // PSB widens some section lengths to eight bytes; the upper half is zero here. This moves
    // everything after it by four bytes, as kPsbCountsAt shows against kPsdCountsAt.
    void Length(uint32_t v) { if (psb) U32(0); U32(v); }
};

// A document of the mode and depth whose channel c holds at (x, y) the value (x * 50 + y * 20 + c * 70) % 256
// (16-bit: that value in both bytes); PackBits rows are each one literal.
Bytes MakePsd(uint16_t mode, uint16_t depth, uint16_t channels, bool packBits, bool psb, int32_t width, int32_t height)
{
    SPsdBuilder b;
    b.psb = psb;
    // The std::string drops the literal's closing zero, which a loop over the literal itself would
    // write as a fifth byte.
    for (char c : std::string("8BPS")) b.U8(uint8_t(c));
    b.U16(psb ? 2 : 1);
    for (int i = 0; i < 6; ++i) b.U8(0);
    // Height comes before width in this header.
    b.U16(channels), b.U32(uint32_t(height)), b.U32(uint32_t(width)), b.U16(depth), b.U16(mode);
    // The palette is stored as all reds, then all greens, then all blues, so index i means (i, 255
    // - i, 128). TheMergedImageOfEachModeIsRead relies on this.
    if (mode == 2) {
        b.U32(768);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) b.U8(uint8_t(c == 0 ? i : c == 1 ? 255 - i : 128));
    } else {
        b.U32(0);
    }
    b.U32(4), b.U32(0xDEADBEEF); // resources
    b.Length(6), b.U32(0), b.U16(0); // layer and mask information, skipped
    b.U16(packBits ? 1 : 0);
    // Rounds 1-bit rows up to whole bytes: 11 pixels take (11 + 7) / 8 = 2, while at 16 bits they
    // take 22.
    const size_t rowBytes = (size_t(width) * depth + 7) / 8;
    auto row = [&](int c, int y) {
        Bytes r;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t v = uint8_t((x * 50 + y * 20 + c * 70) % 256);
            if (depth == 16) r.push_back(v), r.push_back(v);
            else if (depth == 8) r.push_back(v);
        }
        // The leftmost pixel is the highest bit: x 9 goes to byte 1 with mask 0x40. A set bit is
        // black in this mode.
        if (depth == 1) {
            r.assign(rowBytes, 0);
            for (int32_t x = 0; x < width; ++x) if ((x + y) % 3 == 0) r[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
        return r;
    };
    // The counts of all rows of all channels come before the first row's data. Each is the row's
    // bytes plus one for the literal's header, in two bytes for PSD and four for PSB.
    if (packBits) {
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y) psb ? b.U32(uint32_t(rowBytes + 1)) : b.U16(uint32_t(rowBytes + 1));
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y) {
                // A PackBits header n below 128 means n + 1 bytes follow as they are, so 22 bytes
                // get 21. One literal holds at most 128 bytes, which limits the widths this
                // builder can pack.
                b.U8(uint8_t(rowBytes - 1));
                for (uint8_t v : row(c, y)) b.U8(v);
            }
    } else {
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y)
                for (uint8_t v : row(c, y)) b.U8(v);
    }
    return b.bytes;
}

class PsdReader : public ::testing::Test {
protected:
    Testing::CTempFolder folder;
    // Every call replaces the same file, so a returned path is good only until the next Write.
    std::filesystem::path Write(const Bytes& bytes)
    {
        const auto file = folder / "doc.psd";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
};

TEST_F(PsdReader, TheMergedImageOfEachModeIsRead)
{
    struct SCase { uint16_t mode, depth, channels; bool packBits, psb; };
    // Modes 3, 1, 2 and 0 are colour, grey, palette and 1-bit here, each checked by its own branch
    // below. Plain and packed rows, both depths of colour and grey, and one PSB are among them.
    for (const SCase& c : {SCase{3, 8, 3, false, false}, SCase{3, 8, 3, true, false}, SCase{3, 16, 4, true, true},
                           SCase{1, 8, 1, false, false}, SCase{1, 16, 1, true, false}, SCase{2, 8, 1, false, false},
                           SCase{0, 1, 1, true, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " depth " << c.depth << " packbits " << c.packBits);
        const auto file = Write(MakePsd(c.mode, c.depth, c.channels, c.packBits, c.psb, 11, 5));
        SRasterInfo info;
        Bytes pixels;
        ASSERT_EQ(LoadColour(file, info, pixels), kRasterSuccess);
        EXPECT_EQ(info.format, kRasterPsd);
        EXPECT_EQ(info.width, 11);
        EXPECT_EQ(info.height, 5);
        // With three colour channels, a fourth counts as alpha.
        EXPECT_EQ((info.flags & kRasterFlagAlpha) != 0, c.channels == 4);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x) {
                const uint8_t* p = pixels.data() + size_t((y * 11 + x) * 3);
                // The value of channel 0. 16-bit samples repeat it in both bytes, so reducing them
                // to 8 bits gives it back exactly.
                const uint8_t v = uint8_t((x * 50 + y * 20) % 256);
                if (c.mode == 3) {
                    EXPECT_EQ(p[0], v);
                    // 140 is 2 * 70, the offset of the third channel; a reader that mixed up the
                    // planes would miss it.
                    EXPECT_EQ(p[2], uint8_t((x * 50 + y * 20 + 140) % 256));
                } else if (c.mode == 1) {
                    EXPECT_EQ(p[1], v);
                } else if (c.mode == 2) {
                    EXPECT_EQ(p[0], v);
                    EXPECT_EQ(p[1], 255 - v);
                } else {
                    EXPECT_EQ(p[0], (x + y) % 3 == 0 ? 0 : 255);
                }
            }
    }
}

TEST_F(PsdReader, CutDamagedAndUnsupportedDocumentsFail)
{
    const Bytes whole = MakePsd(3, 8, 3, true, false, 9, 4);
    // Every length is tried, down to an empty file and up to one byte short, as the last byte
    // still belongs to the last row.
    for (size_t length = 0; length < whole.size(); ++length) {
        SRasterInfo info;
        Bytes pixels;
        EXPECT_LT(LoadColour(Write(Bytes(whole.begin(), whole.begin() + ptrdiff_t(length))), info, pixels), 0) << length;
    }
    Bytes wrongCount = whole;
    // The last row is a header and nine literal bytes, so its header is ten from the end. 200
    // means repeat the next byte 257 - 200 = 57 times, far over the nine pixels.
    wrongCount[wrongCount.size() - 10] = 200; // the last row: a run longer than the row
    SRasterInfo info;
    Bytes pixels;
    EXPECT_LT(LoadColour(Write(wrongCount), info, pixels), 0);
    EXPECT_EQ(LoadColour(Write(MakePsd(4, 8, 4, false, false, 3, 3)), info, pixels), kRasterColourSpaceUnsupported);
    // MakePsd writes no row bytes for depth 32, so the code has to come from the header, before
    // missing data is noticed.
    EXPECT_EQ(LoadColour(Write(MakePsd(3, 32, 3, false, false, 3, 3)), info, pixels), kRasterBitsUnsupported);
}

TEST_F(PsdReader, ChannelsAfterTheAlphaAreSkipped)
{
    for (bool packBits : {false, true}) {
        SRasterInfo info;
        Bytes pixels;
        ASSERT_EQ(LoadColour(Write(MakePsd(3, 8, 5, packBits, false, 7, 3)), info, pixels), kRasterSuccess) << packBits;
        EXPECT_TRUE(info.flags & kRasterFlagAlpha);
        // The last pixel's third channel: 300 + 40 + 140 = 480, which wraps to 224. It is right
        // only if the planes before it were placed correctly.
        EXPECT_EQ(pixels[size_t((2 * 7 + 6) * 3 + 2)], uint8_t((6 * 50 + 2 * 20 + 140) % 256));
    }
}

// Big-endian fields at their places in the documents MakePsd makes (9 x 4 RGB).
constexpr size_t kChannelsAt = 12, kHeightAt = 14, kWidthAt = 18, kColourDataAt = 26, kResourcesAt = 30,
                 kLayersAt = 38, kPsdCountsAt = 50, kPsbCountsAt = 54;

// Overwrites in place, highest byte first: value 20 in 2 bytes writes 0 and 20. The bytes must
// already exist, as nothing is added.
void Patch(Bytes& bytes, size_t at, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i) bytes[at + i] = uint8_t(value >> (8 * (size - 1 - i)));
}

// The patches go onto a fresh three-channel 9 x 4 document, and their offsets must suit its form:
// row counts start at a different place in a PSB.
struct SHostilePsd {
    const char* what;
    bool packBits, psb;
    std::vector<std::tuple<size_t, uint64_t, size_t>> patches; // where, value, bytes
    int32_t code;
};

// Counts and sizes the file cannot back: refused from the header with a code, before any block
// larger than the file (or the reader's 64 KiB input buffer) is taken.
TEST_F(PsdReader, CountsAndSizesBeyondTheFileAreRefusedWithoutTakingTheirMemory)
{
    const uint64_t side = kRasterMaxSide;
    // Each row of the packed document takes 10 bytes, 120 in all. Five counts raised to 20 claim
    // 170, past the end, while a single wrong count stays in the file and is damage instead. Ten
    // bytes of PackBits can expand to at most 640, too few for the widest row. 56 channels is the
    // most accepted, as the case with 57 shows.
    const SHostilePsd cases[] = {
        {"a picture larger than its plain rows", false, false, {{kHeightAt, side, 4}, {kWidthAt, side, 4}},
         kRasterTruncated},
        {"colour data past the end", false, false, {{kColourDataAt, 0xFFFFFFFF, 4}}, kRasterTruncated},
        {"resources past the end", false, false, {{kResourcesAt, 0xFFFFFFF0, 4}}, kRasterTruncated},
        {"a PSB layer section of a terabyte", false, true, {{kLayersAt, uint64_t(1) << 40, 8}}, kRasterTruncated},
        {"a count table larger than the file", true, false, {{kHeightAt, side, 4}, {kChannelsAt, 56, 2}},
         kRasterTruncated},
        {"a PSB count table larger than the file", true, true, {{kHeightAt, side, 4}, {kWidthAt, side, 4}},
         kRasterTruncated},
        {"rows counted past the end", true, false,
         {{kPsdCountsAt, 20, 2}, {kPsdCountsAt + 2, 20, 2}, {kPsdCountsAt + 4, 20, 2}, {kPsdCountsAt + 6, 20, 2},
          {kPsdCountsAt + 8, 20, 2}},
         kRasterTruncated},
        {"a row counted empty", true, false, {{kPsdCountsAt, 0, 2}}, kRasterDamaged},
        {"a row too wide for its count", true, false, {{kWidthAt, side, 4}}, kRasterDamaged},
        {"a PSB row of 4 GB", true, true, {{kPsbCountsAt, 0xFFFFFFFF, 4}}, kRasterDamaged},
        {"no channels", false, false, {{kChannelsAt, 0, 2}}, kRasterBadHeader},
        {"57 channels", false, false, {{kChannelsAt, 57, 2}}, kRasterBadHeader},
        {"a width beyond the largest side", false, false, {{kWidthAt, side + 1, 4}}, kRasterBadSize},
    };
    for (const SHostilePsd& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = MakePsd(3, 8, 3, c.packBits, c.psb, 9, 4);
        for (const auto& [at, value, size] : c.patches) Patch(bytes, at, value, size);
        const auto file = Write(bytes);
        SFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
        // Declared once the document is built and the file open, just before the two reader calls
        // whose memory use is tested.
        RasterTests::CLargestAllocation largest;
        SRasterInfo info;
        EXPECT_EQ(ReadRasterInfo(fd.fd, info), c.code);
        int32_t rows = 0;
        // Loading on the same descriptor after the failed header read must give the same code, and
        // give it before any row reaches the callback.
        EXPECT_EQ(LoadRaster(fd.fd, 24, kRasterOrderRGB, [&](const SRasterRows&, const uint8_t*, int32_t, int32_t n) {
                      rows += n;
                      return kRasterSuccess;
                  }),
                  c.code);
        EXPECT_EQ(rows, 0);
        // These documents are only a few hundred bytes long, so the limit is in effect 65536 bytes
        // in every case.
        EXPECT_LE(largest.Get(), std::max<size_t>(bytes.size(), 1 << 16));
    }
}

} // namespace
