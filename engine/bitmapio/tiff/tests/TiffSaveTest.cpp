/*
 * Saves patterned bitmaps as TIFF and checks the result from two sides: libtiff reads the tags and
 * raw samples, and the library loads the picture again. Further tests cover which arguments are
 * accepted, when BigTIFF is chosen, and how a save ends when it is cancelled, refused by the
 * folder or out of space. The failure tests look at the reported error and at what is left in the
 * folder, since a failed save must leave neither a partial file nor a temporary one. Some of them
 * change permissions, signal handling or process limits, and put these back before they finish.
 */
#include "TiffTesting.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/ProgressInterfaces.h"

#include <cstring>
#include <filesystem>
#include <tuple>

using namespace TiffTesting;
namespace fs = std::filesystem;

namespace {

class TiffSave : public BitmapTesting::CBitmapTest {
protected:
    // Saves the whole bitmap through the library.
    bool Save(CMultiResolutionBitmap& bitmap, const CBitmapFileSaveArguments& arguments, CError& errors,
              IProgressNotifier2* progress = nullptr)
    {
        // A new view for each save; the area passed on starts at the origin and spans the full
        // width and height.
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        return GetTiffLibrary()->Save(*view, errors, {0, 0}, {bitmap.GetWidth(), bitmap.GetHeight()}, progress,
                                      arguments, nullptr);
    }

    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& path, CError& errors)
    {
        CBitmapFileInformation information;
        // The load needs the information read here. If that step fails the result is null, so
        // callers check the pointer before they use it.
        if (!GetTiffLibrary()->GetFileInformation(path, information, errors)) return nullptr;
        return GetTiffLibrary()->Load(path, {}, nullptr, information, manager, 0, errors);
    }

    // Names in the folder other than the ones given: temporary files left behind.
    static std::vector<std::string> FolderNames(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order; sorting lets the names be compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    Testing::CTempFolder folder;
};

// Asks for a stop by returning false once the reported fraction reaches the limit: with 0.6, a
// report of 0.5 lets the save go on and 0.6 ends it.
class CStopAt final : public IProgressNotifier2 {
public:
    explicit CStopAt(double stop) : m_stop(stop) {}
    bool SetProgress(double fraction) override { return fraction < m_stop; }
    void SetText(const char*) override {}
    void Restart(const char*) override {}

private:
    double m_stop;
};

} // namespace

// Every layout the library writes, each compression: the tags libtiff reads back, the samples
// libtiff decodes, and the picture the library loads again.
TEST_F(TiffSave, WritesEveryLayoutAndCompressionAndReadsItBack)
{
    const int32_t width = 7, height = 145; // two strips: 144 rows and 1
    for (bool grey : {true, false})
        for (bool sixteen : {false, true})
            for (bool alpha : {false, true})
                for (const char* compression : {"none", "LZW", "packbits"}) {
                    SCOPED_TRACE(testing::Message() << "grey " << grey << " sixteen " << sixteen << " alpha " << alpha
                                                    << " " << compression);
                    // Alpha has no part in the choice of kind; it enters through the pattern and
                    // the save arguments instead.
                    const PixelKind kind = grey ? (sixteen ? kPixelGrey16 : kPixelGrey8)
                                                : (sixteen ? kPixelRGBA16 : kPixelRGBA8);
                    auto bitmap = Make(width, height, kind);
                    FillPattern(*bitmap, alpha);
                    // The 24 combinations share one name, so each save also replaces the file of
                    // the round before.
                    const std::string path = (folder / "out.tif").string();
                    CBitmapFileSaveArguments arguments = TiffArguments(path, grey, sixteen, alpha, compression);
                    // Changes the horizontal value alone. The vertical one is expected as 150
                    // below, so swapped axes would be noticed.
                    arguments.horizontalDpi = 300;
                    CError errors;
                    ASSERT_TRUE(Save(*bitmap, arguments, errors)) << errors.GetErrorText();

                    // Samples per pixel in the file: 1 for plain grey, 2 for grey with alpha, 3
                    // for RGB, 4 for RGB with alpha.
                    const uint16_t samples = uint16_t((grey ? 1 : 3) + (alpha ? 1 : 0));
                    const uint16_t code = GetTiffCompressionCode(compression);
                    {
                        CLibTiffFile file(path, "r");
                        ASSERT_TRUE(file.tiff);
                        EXPECT_EQ(file.Get<uint32_t>(TIFFTAG_IMAGEWIDTH), uint32_t(width));
                        EXPECT_EQ(file.Get<uint32_t>(TIFFTAG_IMAGELENGTH), uint32_t(height));
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_BITSPERSAMPLE), sixteen ? 16 : 8);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_SAMPLESPERPIXEL), samples);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_PHOTOMETRIC), grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_COMPRESSION), code);
                        // Predictor 2 is horizontal differencing, expected with LZW alone; the
                        // other two compressions must give the 0 passed here.
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_PREDICTOR, 0), code == kTiffCompressionLzw ? 2 : 0);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_FILLORDER), FILLORDER_MSB2LSB);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_PLANARCONFIG), PLANARCONFIG_CONTIG);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_ORIENTATION), ORIENTATION_TOPLEFT);
                        EXPECT_EQ(file.Get<uint32_t>(TIFFTAG_ROWSPERSTRIP), 144u);
                        // 145 rows at 144 per strip make two strips, the second with a single row,
                        // which exercises a short last strip.
                        EXPECT_EQ(TIFFNumberOfStrips(file.tiff), 2u);
                        EXPECT_FLOAT_EQ(file.Get<float>(TIFFTAG_XRESOLUTION), 300);
                        EXPECT_FLOAT_EQ(file.Get<float>(TIFFTAG_YRESOLUTION), 150);
                        EXPECT_EQ(file.Get<uint16_t>(TIFFTAG_RESOLUTIONUNIT), RESUNIT_INCH);
                        uint16_t extraCount = 0;
                        const uint16_t* extra = nullptr;
                        const bool hasExtra = TIFFGetField(file.tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1;
                        // One comparison covers both directions: with alpha there must be exactly
                        // one extra sample, marked as associated alpha, and without it the tag
                        // must not say so. The order of the conditions keeps extra from being read
                        // when the tag is missing.
                        EXPECT_EQ(hasExtra && extraCount == 1 && extra[0] == EXTRASAMPLE_ASSOCALPHA, alpha);
                        EXPECT_FALSE(TIFFIsBigTIFF(file.tiff));

                        // The file's first row is the bitmap's top row, samples in file order.
                        Bytes line(size_t(TIFFScanlineSize(file.tiff)));
                        // Mismatches are counted and checked once, so a broken layout gives one
                        // failure instead of one per sample.
                        int wrong = 0;
                        for (uint32_t fileRow = 0; fileRow < uint32_t(height); ++fileRow) {
                            ASSERT_EQ(TIFFReadScanline(file.tiff, line.data(), fileRow, 0), 1);
                            // Bitmap rows count upwards from the bottom and file rows downwards
                            // from the top: file row 0 is y = 144, file row 144 is y = 0.
                            const int32_t y = height - 1 - int32_t(fileRow);
                            for (int32_t x = 0; x < width; ++x) {
                                std::vector<uint32_t> expected = PatternSamples(x, y, grey, sixteen, alpha);
                                // The pattern's last sample is alpha, which a file without alpha
                                // does not hold.
                                if (!alpha) expected.pop_back();
                                for (size_t c = 0; c < expected.size(); ++c) {
                                    // An index in samples, not bytes. For x = 2 with 4 samples and
                                    // c = 1 it is 9, which is byte 9 at 8 bits and byte 18 at 16
                                    // bits.
                                    const size_t at = size_t(x) * samples + c;
                                    uint32_t value = line[at];
                                    if (sixteen) {
                                        uint16_t v;
                                        // libtiff hands out 16-bit samples in the machine's byte
                                        // order, so the two bytes can be copied as they are.
                                        std::memcpy(&v, line.data() + 2 * at, 2);
                                        value = v;
                                    }
                                    wrong += value != expected[c];
                                }
                            }
                        }
                        EXPECT_EQ(wrong, 0);
                    }

                    auto loaded = Load(path, errors);
                    ASSERT_TRUE(loaded) << errors.GetErrorText();
                    EXPECT_EQ(loaded->GetPixelKind(), kind);
                    // Colours come back as saved; the engine's alpha only tells void (0) from opaque.
                    auto view = loaded->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
                    int wrong = 0;
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x) {
                            // The last argument is false in the alpha rounds too, so the alpha
                            // values in the file are checked through libtiff above and not here.
                            std::vector<uint32_t> expected = PatternSamples(x, y, grey, sixteen, false);
                            wrong += PixelSamples(*view, x, y) != expected;
                        }
                    EXPECT_EQ(wrong, 0);
                }
}

// An area away from the bitmap's corner is saved as it lies.
TEST_F(TiffSave, SavesAnAreaAwayFromTheOrigin)
{
    MakeManager(24);
    auto source = Make(1100, 700, kPixelRGBA8);
    FillPattern(*source, false);
    // The area ends at 1000 of 1100 columns and 650 of 700 rows, so no side touches the bitmap's
    // edge. The second point is a size and not the far corner.
    const CIntPoint origin(300, 150), size(700, 500);
    const std::string path = (folder / "area.tif").string();
    CError errors;
    auto view = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    ASSERT_TRUE(GetTiffLibrary()->Save(*view, errors, origin, size, nullptr,
                                       TiffArguments(path, false, false, false, "none"), nullptr))
        << errors.GetErrorText();
    auto loaded = Load(path, errors);
    ASSERT_TRUE(loaded) << errors.GetErrorText();
    ASSERT_EQ(loaded->GetWidth(), size.x);
    ASSERT_EQ(loaded->GetHeight(), size.y);
    auto from = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    auto to = loaded->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    int wrong = 0;
    // Loaded pixel (0, 0) is compared with source pixel (300, 150). The 4 bytes are a whole RGBA8
    // pixel, so alpha must match as well.
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            wrong += std::memcmp(from->GetPixelAddressFast(CIntPoint(origin.x + x, origin.y + y)),
                                 to->GetPixelAddressFast(CIntPoint(x, y)), 4) != 0;
    EXPECT_EQ(wrong, 0);
}

TEST_F(TiffSave, AcceptsOnlyTheLayoutsItWrites)
{
    struct SCase {
        int32_t colourType;
        const char* compression;
        bool accepted;
    };
    // "lzw" and "PackBits" are spelled differently from the names used above, so letter case must
    // not matter. JPEG is refused even for true colour, while black-and-white and palette types
    // are refused even with "none".
    const SCase cases[] = {
        {kColourTypeTrueColour, "none", true},      {kColourTypeGrey, "lzw", true},
        {kColourTypeTrueColour, "PackBits", true}, {kColourTypeTrueColour, "zip", true}, // unknown: none
        {kColourTypeTrueColour, "jpeg", false},    {kColourTypeGrey, "ccitt4", false},
        {kColourTypeBlackWhite, "ccitt4", false},  {kColourTypePalette256, "none", false},
        {kColourTypePalette16, "none", false},     {kColourTypeBlackWhite, "none", false},
    };
    for (const SCase& c : cases) {
        // The name "x.tif" serves as a mere argument; this test saves nothing.
        CBitmapFileSaveArguments arguments = TiffArguments("x.tif", c.colourType == kColourTypeGrey, false, false,
                                                           c.compression);
        // The helper can tell just grey from colour, so the black-and-white and palette types have
        // to be set afterwards.
        arguments.colourType = c.colourType;
        EXPECT_EQ(GetTiffLibrary()->AcceptsSaveArguments(arguments), c.accepted)
            << c.colourType << " " << c.compression;
    }
}

TEST_F(TiffSave, CancelledSaveFailsAndLeavesTheOlderFile)
{
    auto bitmap = Make(5, 300, kPixelRGBA8);
    FillPattern(*bitmap, false);
    const std::string path = (folder / "kept.tif").string();
    // Recognisable old content shows whether a save that was stopped midway touched the target.
    WriteFileBytes(path, {'o', 'l', 'd'});
    CStopAt stop(0.6); // after the first strip was written
    CError errors;
    EXPECT_FALSE(Save(*bitmap, TiffArguments(path, false, false, false, "none"), errors, &stop));
    EXPECT_EQ(errors.GetErrorId(), kMessageCancelled);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
    // The old file must be the sole entry; a temporary file left by the stopped save would appear
    // beside it.
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"kept.tif"});
}

TEST_F(TiffSave, ReadOnlyFolderReportsFailure)
{
    auto bitmap = Make(4, 4, kPixelGrey8);
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    // Without the write bit no file can be created in the folder, while its contents can still be
    // listed for the last check.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    std::string target = (locked / "out.tif").string();
    // A privileged run writes into any folder; a read-only file system refuses everyone.
    if (FILE* probe = std::fopen((locked / "probe").c_str(), "w")) {
        std::fclose(probe);
        // The probe has to go, or the check for an empty folder at the end would fail.
        fs::remove(locked / "probe");
        target = "/proc/quilvant-no-such-folder/out.tif";
    }
    CError errors;
    EXPECT_FALSE(Save(*bitmap, TiffArguments(target, true, false, false, "none"), errors));
    // Looks at the last error in the list, since more specific ones may have been added before it.
    EXPECT_EQ(errors.GetErrorIdAt(errors.GetErrorCount() - 1), kMessageFileNotWritten);
    EXPECT_FALSE(fs::exists(target));
    // Gives the write bit back, without which an ordinary user could not delete anything inside
    // the folder later.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(locked));
}

#include <csignal>
#include <sys/resource.h>

// A file-size limit stands in for a full disk: writes beyond it fail with EFBIG.
TEST_F(TiffSave, FullDiskReportsFailureAndRemovesThePartialFile)
{
    auto bitmap = Make(64, 400, kPixelRGBA16);
    FillPattern(*bitmap, false);
    const std::string path = (folder / "full.tif").string();
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process. Once it is ignored, the write itself fails and the
    // library gets to see the error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starts from the old limits so that the hard limit stays the same; that allows the soft limit
    // to be raised again afterwards.
    struct rlimit small = old;
    // The uncompressed picture needs 64 * 400 * 6 = 153600 bytes, far above these 32768, so the
    // limit is hit in the middle of the pixel data.
    small.rlim_cur = 32 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CError errors;
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // first. The limit holds for the whole process, including the test's own output files.
    const bool saved = Save(*bitmap, TiffArguments(path, false, true, false, "none"), errors);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(errors.GetErrorIdAt(errors.GetErrorCount() - 1), kMessageFileNotWritten);
    // No older file existed here, so neither the target nor a temporary file may remain.
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST_F(TiffSave, ChoosesBigTiffOnlyBeyondClassicOffsets)
{
    // The 64-bit type matters: 4 * GiB is 2^32, which would wrap to 0 in 32 bits.
    constexpr uint64_t GiB = uint64_t(1) << 30;
    struct SCase {
        uint64_t imageBytes, metadataBytes;
        uint16_t compression;
        bool big;
    };
    // The sizes are plain numbers, so no huge file is needed. For LZW, 3 GiB and half again is 4.5
    // GiB, beyond 32-bit offsets, while PackBits at 3 GiB stays classic. Sums just below 4 GiB
    // count as too large as well: 4 GiB less 200 MiB plus 100 MiB of metadata ends 100 MiB short
    // and still needs BigTIFF. The last row tests the growth estimate itself: half of UINT64_MAX
    // and half again fits in 64 bits, but multiplying by three before halving would wrap.
    const SCase cases[] = {
        {1000, 0, kTiffCompressionNone, false},
        {3 * GiB, 0, kTiffCompressionNone, false},
        {3 * GiB, 0, kTiffCompressionLzw, true}, // LZW may grow the bytes by half
        {3 * GiB, 0, kTiffCompressionPackBits, false},
        {4 * GiB - 4096, 0, kTiffCompressionNone, true},
        {4 * GiB - 200 * (uint64_t(1) << 20), 100 * (uint64_t(1) << 20), kTiffCompressionNone, true},
        {5 * GiB, 0, kTiffCompressionNone, true},
        {UINT64_MAX / 2, 0, kTiffCompressionLzw, true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NeedsBigTiff(c.imageBytes, c.metadataBytes, c.compression), c.big)
            << c.imageBytes << " " << c.compression;
}
