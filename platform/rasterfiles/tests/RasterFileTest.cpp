/*
 * Saves small generated pictures in each raster format, loads them again and compares pixels,
 * header information and error codes. Save feeds a picture to the writer bottom row first, and
 * Load puts the rows back top first whichever way the reader delivers them, so tests can compare
 * the pixel arrays directly. The parameterised tests run for every entry of kFormats, whose flags
 * decide which checks a format takes. The remaining tests mostly patch a saved file at fixed
 * offsets, or alter what the callback or the segments give, and expect one particular code.
 */
#include "platform/rasterfiles/RasterFile.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Platform;

namespace {

using Bytes = std::vector<uint8_t>;

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() { if (m_fd >= 0) ::close(m_fd); }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Rows are packed without padding at 8 bits a channel, so channel c of (x, y) lies at (y * width +
// x) * channels + c.
struct SPicture {
    int32_t width = 0, height = 0, channels = 3; // 1 grey, 3 colour, 4 colour and alpha
    Bytes pixels;                                  // rows from the top
};

// A picture whose pixels take only the values of the set, differing along rows and columns.
SPicture Pattern(int32_t width, int32_t height, int32_t channels, std::vector<uint8_t> values)
{
    SPicture p{width, height, channels, Bytes(size_t(width * height * channels))};
    // The steps 3, 5 and 7 make neighbours differ: with nine values, x 1, y 2, c 1 gives 3 + 10 +
    // 7 = 20, and 20 % 9 picks entry 2. With two values only the parity of x + y + c counts, which
    // makes a checkerboard.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < channels; ++c)
                p.pixels[size_t((y * width + x) * channels + c)] = values[size_t(x * 3 + y * 5 + c * 7) % values.size()];
    return p;
}

// The depth of the source follows from the picture's channels, while bits is the depth asked of
// the file. O_TRUNC lets a test save to the same path again without leftovers of a longer file.
int32_t Save(const std::filesystem::path& file, const SPicture& picture, int32_t format, int32_t bits,
             std::vector<SJpegSegment> segments = {})
{
    CFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    SRasterRows source;
    source.width = picture.width;
    source.height = picture.height;
    source.grey = picture.channels == 1;
    source.bitsPerPixel = picture.channels * 8;
    source.orientation = kRasterBottomUp;
    SRasterSaveOptions options;
    options.format = format;
    options.bitsPerPixel = bits;
    options.horizontalDpi = options.verticalDpi = 300;
    options.segments = std::move(segments);
    const size_t bytes = size_t(picture.width * picture.channels);
    return SaveRaster(fd.Get(), source, options, [&](const SRasterRows& rows, uint8_t* lines, int32_t first, int32_t count) {
        // Source row 0 is the picture's last row, as the orientation says: with height 5, row 1 is
        // taken from picture row 3. The target advances by bytesPerLine because its lines may be
        // wider than the packed rows.
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(lines + size_t(i) * rows.bytesPerLine,
                        picture.pixels.data() + size_t(picture.height - 1 - (first + i)) * bytes, bytes);
        return kRasterSuccess;
    });
}

// Loads with the bits per pixel asked (8 grey, 24 colour, 32 colour and alpha), rows from the top.
int32_t Load(const std::filesystem::path& file, int32_t bits, SPicture& picture, SRasterInfo* info = nullptr)
{
    // Both reader calls share this descriptor, and a header failure returns before the picture is
    // touched.
    CFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    SRasterInfo own;
    const int32_t code = ReadRasterInfo(fd.Get(), info ? *info : own);
    if (code != kRasterSuccess) return code;
    // Emptied so that the callback can tell its first call by the empty pixel array, even when the
    // caller reuses a picture.
    picture = SPicture();
    return LoadRaster(fd.Get(), bits, kRasterOrderRGB, [&](const SRasterRows& rows, const uint8_t* lines, int32_t first, int32_t count) {
        if (picture.pixels.empty()) {
            picture.width = rows.width, picture.height = rows.height, picture.channels = rows.bitsPerPixel / 8;
            picture.pixels.resize(size_t(rows.width * rows.height * picture.channels));
        }
        const size_t bytes = size_t(rows.width * picture.channels);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t row = first + i;
            // A bottom-up reader's row 0 is the last one from the top: with height 5, row 0 goes
            // to 4 and row 4 to 0.
            const int32_t top = rows.orientation == kRasterBottomUp ? rows.height - 1 - row : row;
            std::memcpy(picture.pixels.data() + size_t(top) * bytes, lines + size_t(i) * rows.bytesPerLine, bytes);
        }
        return kRasterSuccess;
    });
}

Bytes ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates the file, so a shorter content fully replaces a longer one, and the temporary
// stream is closed before the function returns, so a load right after sees all bytes.
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const std::vector<uint8_t> kAnyValues = {0, 17, 51, 102, 128, 200, 254, 255, 3};
// Steps of 51 give six levels a channel, 216 colours in all, which fit a palette of 256. The 8-bit
// palette test needs them back exactly.
const std::vector<uint8_t> kCubeValues = {0, 51, 102, 153, 204, 255};
const std::vector<uint8_t> kBlackWhite = {0, 255};

// An entry here gives the format all the parameterised tests; a false palette or alpha flag turns
// the matching test into a skip.
struct SFormatCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int32_t format;
    // When false, pixels are held to a loose bound instead of equality.
    bool lossless;
    bool palette;      // writes 1-, 4- and 8-bit palette pictures
    bool alpha;        // writes colour with alpha
    bool sixteen;      // writes 4-bit pictures
};

const SFormatCase kFormats[] = {
    {"bmp", kRasterBmp, true, true, true, true},     {"os2", kRasterOs2Bmp, true, true, false, true},
    {"tga", kRasterTga, true, true, true, false},    {"pcx", kRasterPcx, true, true, false, true},
    {"ras", kRasterSunRaster, true, true, false, true}, {"png", kRasterPng, true, true, true, true},
    {"jpg", kRasterJpeg, false, false, false, false},
    // TIFF alpha is written unassociated, which libtiff's RGBA reader hands back premultiplied.
    {"tif", kRasterTiff, true, true, false, true},   {"tif_packbits", kRasterTiffPackBits, true, true, false, true},
    {"tif_jpeg", kRasterTiffJpeg, false, false, false, false},
};

class RasterFormats : public ::testing::TestWithParam<SFormatCase> {
protected:
    Testing::CTempFolder folder;
};

TEST_P(RasterFormats, ColourAndGreyPicturesRoundTrip)
{
    const SFormatCase& f = GetParam();
    const auto file = folder / "picture";
    // Rows of 21 and 9 bytes are odd, so formats that pad their rows to an even length or to four
    // bytes have padding to write and to skip.
    for (const SPicture& picture : {Pattern(7, 5, 3, kAnyValues), Pattern(9, 4, 1, kAnyValues)}) {
        SCOPED_TRACE(picture.channels);
        ASSERT_EQ(Save(file, picture, f.format, picture.channels == 1 ? 0 : 24), kRasterSuccess);
        SPicture loaded;
        SRasterInfo info;
        ASSERT_EQ(Load(file, picture.channels == 1 ? 8 : 24, loaded, &info), kRasterSuccess);
        EXPECT_EQ(info.format, f.format == kRasterJpeg ? kRasterJpeg : f.format);
        EXPECT_EQ(info.width, picture.width);
        EXPECT_EQ(info.height, picture.height);
        EXPECT_EQ((info.flags & kRasterFlagGrey) != 0, picture.channels == 1);
        // The loop below indexes both arrays by the loaded size, so unequal sizes must end the
        // test here.
        ASSERT_EQ(loaded.pixels.size(), picture.pixels.size());
        if (f.lossless) {
            EXPECT_EQ(loaded.pixels, picture.pixels);
        } else {
            // Lossy formats may change every value; the bound only rules out a channel turned from
            // 0 to 255 or back.
            int worst = 0;
            for (size_t i = 0; i < loaded.pixels.size(); ++i) worst = std::max(worst, std::abs(loaded.pixels[i] - picture.pixels[i]));
            EXPECT_LT(worst, 255) << "the picture came back";
        }
    }
}

TEST_P(RasterFormats, PaletteSavesKeepColoursOfTheirPalette)
{
    const SFormatCase& f = GetParam();
    if (!f.palette) GTEST_SKIP() << f.name << " writes no palette pictures";
    const auto file = folder / "palette";
    struct SCase { int32_t bits; std::vector<uint8_t> values; };
    // Each case uses few enough colours for its depth: the cube pattern makes six, and the 0 and
    // 255 pattern makes two, green and magenta. Eleven pixels end inside a byte at 1 bit (11 of 16
    // bits) and at 4 bits (5.5 bytes).
    for (const SCase& c : {SCase{8, kCubeValues}, SCase{1, kBlackWhite}, SCase{4, {0, 255}}}) {
        if (c.bits == 4 && !f.sixteen) continue;
        if (c.bits == 1 && f.format == kRasterTga) continue;
        SCOPED_TRACE(c.bits);
        // Pattern with three channels would make green and magenta, since its middle channel is
        // the opposite of the others. Repeating each grey value three times gives true black and
        // white, which a 1-bit file can keep.
        const SPicture picture = c.bits == 1 ? [] {
            SPicture p = Pattern(11, 3, 1, kBlackWhite);
            SPicture colour{p.width, p.height, 3, {}};
            for (uint8_t v : p.pixels) colour.pixels.insert(colour.pixels.end(), 3, v);
            return colour;
        }() : Pattern(11, 3, 3, c.values);
        ASSERT_EQ(Save(file, picture, f.format, c.bits), kRasterSuccess);
        SPicture loaded;
        ASSERT_EQ(Load(file, 24, loaded), kRasterSuccess);
        EXPECT_EQ(loaded.pixels, picture.pixels);
    }
}

TEST_P(RasterFormats, AlphaRoundTripsWhereTheFormatHoldsIt)
{
    const SFormatCase& f = GetParam();
    if (!f.alpha) GTEST_SKIP() << f.name << " writes no alpha";
    const auto file = folder / "alpha";
    const SPicture picture = Pattern(6, 3, 4, kAnyValues);
    ASSERT_EQ(Save(file, picture, f.format, 32), kRasterSuccess);
    SPicture loaded;
    SRasterInfo info;
    ASSERT_EQ(Load(file, 32, loaded, &info), kRasterSuccess);
    EXPECT_TRUE(info.flags & kRasterFlagAlpha);
    EXPECT_EQ(loaded.pixels, picture.pixels);
}

TEST_P(RasterFormats, CutAndDamagedFilesFailWithACodeAtEveryLength)
{
    const SFormatCase& f = GetParam();
    const auto file = folder / "whole";
    const auto cut = folder / "cut";
    ASSERT_EQ(Save(file, Pattern(13, 9, 3, kAnyValues), f.format, 24), kRasterSuccess);
    const Bytes whole = ReadBytes(file);
    // A PNG file without its end chunk (the last 12 bytes) still holds the whole picture.
    const size_t trailer = f.format == kRasterPng ? 12 : 0;
    // Takes about 97 cuts however long the file is, and at least one byte a step for short files.
    // The full length is never tried, since it would load.
    for (size_t length = 0; length < whole.size() - trailer; length += std::max<size_t>(1, whole.size() / 97)) {
        WriteBytes(cut, Bytes(whole.begin(), whole.begin() + ptrdiff_t(length)));
        SPicture loaded;
        const int32_t code = Load(cut, 24, loaded);
        EXPECT_LT(code, 0) << "cut at " << length << " of " << whole.size();
    }
    // Every byte flipped in turn: any answer but a crash or a read outside the file.
    for (size_t at = 0; at < std::min<size_t>(whole.size(), 200); ++at) {
        Bytes damaged = whole;
        // The XOR changes four bits, so the byte always differs. Starting from whole each time
        // keeps a single damaged byte per file.
        damaged[at] ^= 0xA5;
        WriteBytes(cut, damaged);
        SPicture loaded;
        // The code is not checked: a changed pixel byte can still give a valid picture. The test
        // passes by getting through all loads.
        Load(cut, 24, loaded);
    }
}

// Names the tests by format, as in
// EveryFormat/RasterFormats.AlphaRoundTripsWhereTheFormatHoldsIt/bmp.
INSTANTIATE_TEST_SUITE_P(EveryFormat, RasterFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class RasterFile : public ::testing::Test {
protected:
    Testing::CTempFolder folder;
};

TEST_F(RasterFile, UnknownContentIsNotRecognised)
{
    const auto file = folder / "text";
    // Differs from a little-endian TIFF header only in the second letter, J for I, so a reader
    // that checks only part of the mark would take it for a TIFF.
    WriteBytes(file, Bytes{'I', 'J', 42, 0, 8, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0});
    SPicture loaded;
    EXPECT_EQ(Load(file, 24, loaded), kRasterUnknownFormat);
    WriteBytes(file, Bytes{});
    EXPECT_EQ(Load(file, 24, loaded), kRasterUnknownFormat);
}

TEST_F(RasterFile, HeaderFaultsGiveTheirCodes)
{
    const auto file = folder / "bad";
    ASSERT_EQ(Save(file, Pattern(4, 4, 3, kCubeValues), kRasterBmp, 8), kRasterSuccess);
    Bytes bmp = ReadBytes(file);
    // The little-endian count of used colours, 0x03E8, where an 8-bit picture can have at most
    // 256.
    bmp[46] = 0xE8, bmp[47] = 0x03; // 1000 palette entries
    WriteBytes(file, bmp);
    SPicture loaded;
    EXPECT_EQ(Load(file, 24, loaded), kRasterBadColourTable);

    ASSERT_EQ(Save(file, Pattern(4, 4, 3, kCubeValues), kRasterSunRaster, 24), kRasterSuccess);
    Bytes ras = ReadBytes(file);
    // The width is big-endian at offset 4, so its top byte makes 0x7F000004.
    ras[4] = 0x7F; // width beyond any limit
    WriteBytes(file, ras);
    EXPECT_EQ(Load(file, 24, loaded), kRasterBadSize);

    ASSERT_EQ(Save(file, Pattern(4, 4, 3, kCubeValues), kRasterPng, 24), kRasterSuccess);
    Bytes png = ReadBytes(file);
    // The big-endian width at 16 to 19 becomes 0x00200004, which is 2097156.
    png[17] = 0x20; // width 2M, its chunk's checksum made right
    uint32_t crc = 0xFFFFFFFF;
    // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 bytes from offset
    // 12. Left stale, it could get the file refused for damage instead of its size.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    WriteBytes(file, png);
    EXPECT_EQ(Load(file, 24, loaded), kRasterBadSize);
}

// A header whose height says 60000 rows over the data of four: refused before any row is read.
TEST_F(RasterFile, FilesClaimingMoreRowsThanTheyHoldFailFromTheirHeader)
{
    struct SCase {
        int32_t format;
        size_t heightAt;
        bool bigEndian;
    };
    const SCase cases[] = {{kRasterBmp, 22, false}, {kRasterTga, 14, false}, {kRasterPcx, 10, false},
                           {kRasterSunRaster, 10, true}};
    const auto file = folder / "tall";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(Save(file, Pattern(4, 4, 3, kAnyValues), c.format, 24), kRasterSuccess);
        Bytes bytes = ReadBytes(file);
        // 60000 is 0xEA60, stored as 60 EA in little-endian files and EA 60 in the Sun raster.
        // There the height is four bytes from offset 8, so 10 is its low half.
        bytes[c.heightAt + (c.bigEndian ? 1 : 0)] = 0x60;
        bytes[c.heightAt + (c.bigEndian ? 0 : 1)] = 0xEA;
        WriteBytes(file, bytes);
        CFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        SRasterInfo info;
        EXPECT_EQ(ReadRasterInfo(fd.Get(), info), kRasterTruncated);
    }
}

TEST_F(RasterFile, OwnDepthKeepsOneBitAndPaletteGreyRows)
{
    const auto file = folder / "bits.png";
    SPicture bw = Pattern(10, 2, 1, kBlackWhite);
    ASSERT_EQ(Save(file, bw, kRasterPng, 0), kRasterSuccess);
    CFd fd(::open(file.c_str(), O_RDONLY));
    int32_t bits = 0;
    bool grey = false;
    // Depth 0 asks for the file's own depth. The picture was saved from 8-bit grey with depth 0
    // too, so its two values must not lead to 1-bit rows.
    ASSERT_EQ(LoadRaster(fd.Get(), 0, kRasterOrderRGB, [&](const SRasterRows& rows, const uint8_t*, int32_t, int32_t) {
                  bits = rows.bitsPerPixel, grey = rows.grey;
                  return kRasterSuccess;
              }),
              kRasterSuccess);
    EXPECT_EQ(bits, 8);
    EXPECT_TRUE(grey);
}

TEST_F(RasterFile, ACallbackThatStopsEndsTheLoadWithItsAnswer)
{
    const auto file = folder / "stop.bmp";
    ASSERT_EQ(Save(file, Pattern(3, 3, 3, kAnyValues), kRasterBmp, 24), kRasterSuccess);
    CFd fd(::open(file.c_str(), O_RDONLY));
    int calls = 0;
    EXPECT_EQ(LoadRaster(fd.Get(), 24, kRasterOrderBGR, [&](const SRasterRows&, const uint8_t*, int32_t, int32_t) {
                  ++calls;
                  // A value the test can recognise: it must come back unchanged, and no second
                  // call may follow for the rest of the picture.
                  return -29;
              }),
              -29);
    EXPECT_EQ(calls, 1);
}

TEST_F(RasterFile, JpegSegmentsAreWrittenAndReadBack)
{
    const auto file = folder / "segments.jpg";
    SJpegSegment exif{0xE1, {'E', 'x', 'i', 'f', 0, 0, 1, 2, 3}};
    SJpegSegment other{0xED, Bytes(70000 - 65536, 7)};
    ASSERT_EQ(Save(file, Pattern(8, 8, 3, kAnyValues), kRasterExifJpeg, 24, {exif, other}), kRasterSuccess);
    SRasterInfo info;
    SPicture loaded;
    ASSERT_EQ(Load(file, 24, loaded, &info), kRasterSuccess);
    EXPECT_EQ(info.format, kRasterExifJpeg);
    EXPECT_EQ(info.horizontalDpi, 300);
    CFd fd(::open(file.c_str(), O_RDONLY));
    std::vector<SJpegSegment> segments;
    ASSERT_EQ(ReadJpegSegments(fd.Get(), segments), kRasterSuccess);
    // The writer puts its own JFIF segment first, so the caller's segments follow at 1 and 2 in
    // the order given.
    ASSERT_EQ(segments.size(), 3u); // JFIF, EXIF, the other
    EXPECT_EQ(segments[1].data, exif.data);
    EXPECT_EQ(segments[2].data, other.data);

    // A JPEG segment's 16-bit length counts its own two bytes, which leaves 65533 for data; this
    // is one byte more.
    SJpegSegment tooLong{0xE1, Bytes(65534, 0)};
    EXPECT_EQ(Save(file, Pattern(8, 8, 3, kAnyValues), kRasterExifJpeg, 24, {tooLong}), kRasterMetadataInvalid);
}

} // namespace
