/*
 * Saves a small patterned picture together with a tag map as TIFF, then checks which tags come
 * back, through the library's own reader and through libtiff as an independent one. The usual path
 * is a map filled in memory, a save that forces or leaves open the classic or BigTIFF form, and a
 * fresh read from disk. Two tests leave that path: one overwrites the EXIF pointer in a saved
 * file, the other reads a file that libtiff wrote. The fixture's save and read helpers record
 * failures without ending the test, so the checks after them still run.
 */
#include "TiffTesting.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/bitmapio/tiff/TiffMetadata.h"
#include "platform/sysinfo/Sanitizers.h"

#include <string_view>

#if defined(QUILVANT_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

using namespace TiffTesting;

namespace {

constexpr uint32_t Exif(uint16_t number) { return MakeTagId(kTagGroupExif, number); }
constexpr uint32_t Gps(uint16_t number) { return MakeTagId(kTagGroupGps, number); }
constexpr uint32_t kKeywords = MakeIptcTagId(2, 25);
constexpr uint32_t kCaption = MakeIptcTagId(2, 120);

// Passes the items on as raw bytes, so T must have the width that the type code announces: {100,
// 200} as uint16_t is sent as 4 bytes.
template <class T>
bool Put(CTagMap& map, uint32_t id, std::initializer_list<T> items, int32_t type)
{
    return map.SetTag(id, items.begin(), items.size() * sizeof(T), type);
}

bool PutText(CTagMap& map, uint32_t id, const char* text) { return map.SetStringTag(id, text); }

// The step of 7 is odd, so the bytes run through 256 different values before they repeat, which
// makes shifted or shortened data show up. Values wrap at 8 bits: with start 1, index 37 gives 1 +
// 259 = 260, stored as 4.
Bytes Sequence(size_t size, uint8_t start)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(start + i * 7);
    return bytes;
}

// A map with values of every type in every directory.
CTagMap FullMap()
{
    CTagMap map;
    PutText(map, 270, "A wide view");
    PutText(map, 271, "Maker");
    PutText(map, kTagSoftware, "Quilvant");
    PutText(map, kTagDateTime, "2024:01:02 03:04:05");
    PutText(map, kTagCopyright, "Nobody");
    const Bytes xmp = Sequence(300, 1), icc = Sequence(500, 3), maker = Sequence(1000, 5);
    map.SetTag(kTagXmpPacket, xmp.data(), xmp.size(), kTagTypeByte);
    map.SetTag(kTagIccProfile, icc.data(), icc.size(), kTagTypeByte);

    Put<CUnsignedRational>(map, Exif(0x829A), {{1, 125}}, kTagTypeUnsignedRational);   // ExposureTime
    Put<CSignedRational>(map, Exif(0x9204), {{-2, 3}}, kTagTypeSignedRational);       // ExposureBiasValue
    Put<uint16_t>(map, Exif(0x8822), {2}, kTagTypeUnsignedShort);                     // ExposureProgram
    Put<uint16_t>(map, Exif(0x8827), {100, 200}, kTagTypeUnsignedShort);              // ISOSpeedRatings
    const uint32_t wide = 70000;                                                      // beyond 16 bits
    map.AddTag(CTag::Create(kTagTypeUnsignedLong, Exif(0xA002), &wide, 4));           // PixelXDimension
    Put<uint16_t>(map, Exif(0xA003), {300}, kTagTypeUnsignedShort);                   // PixelYDimension
    map.SetTag(kTagExifVersion, "0230", 4, kTagTypeByte);
    map.SetTag(kTagExifMakerNote, maker.data(), maker.size(), kTagTypeByte);
    PutText(map, Exif(0x9003), "2024:01:02 03:04:05");                                // DateTimeOriginal
    PutText(map, Exif(0x9290), "12");                                                 // SubSecTime

    Put<uint8_t>(map, Gps(0), {2, 2, 0, 0}, kTagTypeByte);                            // GPSVersionID
    PutText(map, Gps(1), "N");
    // Three rationals under a single tag, the last a true fraction (2931/100 = 29.31), so both the
    // item count and the denominators have to survive.
    Put<CUnsignedRational>(map, Gps(2), {{48, 1}, {51, 1}, {2931, 100}}, kTagTypeUnsignedRational);
    Put<uint8_t>(map, Gps(5), {1}, kTagTypeByte);                                     // GPSAltitudeRef
    PutText(map, Gps(18), "WGS-84");
    PutText(map, Gps(29), "2024:01:02");
    Put<uint16_t>(map, Gps(30), {1}, kTagTypeUnsignedShort);
    // The negative case of this map: the round trip expects the tag to be gone after reading.
    Put<uint16_t>(map, Gps(31), {9}, kTagTypeUnsignedShort);                          // not a GPS field

    // Three texts under one id; the tests expect them to add up in this order and not to replace
    // one another.
    PutText(map, kKeywords, "alpha");
    PutText(map, kKeywords, "beta");
    PutText(map, kKeywords, "gamma");
    PutText(map, kCaption, "A caption");
    return map;
}

class TiffMetadata : public BitmapTesting::CBitmapTest {
protected:
    // Goes through SaveTiffFile because the form can be forced there; a 9 by 6 picture would
    // otherwise give no reason for BigTIFF. The tests pass -1 for allMetadata to have the whole
    // map written and 0 for the reduced set. The path comes back even when the save failed.
    std::string SaveWith(const CTagMap& map, int32_t allMetadata, ETiffForm form = ETiffForm::Automatic,
                         const char* name = "meta.tif")
    {
        auto bitmap = Make(9, 6, kPixelRGBA8);
        FillPattern(*bitmap, false);
        const std::string path = (folder / name).string();
        CBitmapFileSaveArguments arguments = TiffArguments(path, false, false, false, "LZW");
        // A plain pointer to the caller's map, which must live until the save returns. A temporary
        // such as FullMap() in the call does, since it lasts to the end of the full expression.
        arguments.metadata = &map;
        arguments.allMetadata = allMetadata;
        auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        CError errors;
        EXPECT_TRUE(SaveTiffFile(*view, errors, {0, 0}, {9, 6}, nullptr, arguments, nullptr, form))
            << errors.GetErrorText();
        return path;
    }

    CBitmapFileInformation Read(const std::string& path)
    {
        CBitmapFileInformation information;
        CError errors;
        EXPECT_TRUE(GetTiffLibrary()->GetFileInformation(path, information, errors));
        return information;
    }

    // Collects the values under one id in the order the map holds them, so comparing two results
    // catches lost, merged and reordered repeats.
    static std::vector<std::string> Texts(const CTagMap& map, uint32_t id)
    {
        std::vector<std::string> texts;
        for (const auto& tag : map.GetTags(id)) texts.push_back(tag->GetText());
        return texts;
    }

    Testing::CTempFolder folder;
};

} // namespace

TEST_F(TiffMetadata, EveryTypeInEveryDirectoryRoundTrips)
{
    const CTagMap map = FullMap();
    for (ETiffForm form : {ETiffForm::Classic, ETiffForm::Big}) {
        SCOPED_TRACE(form == ETiffForm::Big ? "BigTIFF" : "classic");
        // Both rounds use the same file name, so the BigTIFF file replaces the classic one, and
        // all checks of a round have to come before the next save.
        const std::string path = SaveWith(map, -1, form);
        const CTagMap read = Read(path).metadata;

        for (uint32_t id : {270u, 271u, kTagSoftware, kTagDateTime, kTagCopyright, Exif(0x9003), Exif(0x9290), Gps(1),
                            Gps(18), Gps(29), kCaption})
            EXPECT_EQ(Texts(read, id), Texts(map, id)) << CTagKey(id).GetText();
        // Numbers and binary blocks are compared by type and bytes, since equal text could hide a
        // changed type or denominator.
        for (uint32_t id : {kTagXmpPacket, kTagIccProfile, Exif(0x829A), Exif(0x9204), Exif(0x8822), Exif(0x8827),
                            Exif(0xA003), kTagExifVersion, kTagExifMakerNote, Gps(0), Gps(2), Gps(5), Gps(30)}) {
            // Ends the test on a missing tag, because the next lines dereference the pointer.
            ASSERT_TRUE(read.GetTag(id)) << CTagKey(id).GetText();
            EXPECT_EQ(read.GetTag(id)->GetType() & kTagTypeMask, map.GetTag(id)->GetType() & kTagTypeMask);
            // The four-iterator form of std::equal compares the lengths too, so a cut or padded
            // value fails.
            const auto a = read.GetTag(id)->GetBytes(), b = map.GetTag(id)->GetBytes();
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << CTagKey(id).GetText();
        }
        // A dimension beyond 16 bits keeps its value in a 32-bit tag.
        ASSERT_TRUE(read.GetTag(Exif(0xA002)));
        EXPECT_EQ(read.GetTag(Exif(0xA002))->GetText(), "70000");
        EXPECT_FALSE(read.GetTag(Gps(31)));
        EXPECT_EQ(Texts(read, kKeywords), (std::vector<std::string>{"alpha", "beta", "gamma"}));

        // libtiff reads the same sub-directories.
        CLibTiffFile file(path, "r");
        ASSERT_TRUE(file.tiff);
        EXPECT_EQ(bool(TIFFIsBigTIFF(file.tiff)), form == ETiffForm::Big);
        // libtiff stores these offsets as 64-bit values in classic files as well, so narrower
        // variables would be written past their end.
        uint64_t exif = 0, gps = 0;
        // Both pointers are fetched while the main directory is current. Reading the EXIF
        // directory below replaces it, and the GPS pointer could no longer be asked for there.
        ASSERT_TRUE(TIFFGetField(file.tiff, TIFFTAG_EXIFIFD, &exif));
        ASSERT_TRUE(TIFFGetField(file.tiff, TIFFTAG_GPSIFD, &gps));
        uint32_t iptcCount = 0;
        const void* iptc = nullptr;
        // A field of variable length: libtiff returns a count and a pointer to memory that it
        // owns, valid while this directory is loaded.
        ASSERT_TRUE(TIFFGetField(file.tiff, kTiffTagIptc, &iptcCount, &iptc));
        EXPECT_EQ(iptcCount % 4, 0u);
        ASSERT_TRUE(TIFFReadEXIFDirectory(file.tiff, exif));
        float exposure = 0; // the linked libtiff hands this rational as a float
        ASSERT_TRUE(TIFFGetField(file.tiff, EXIFTAG_EXPOSURETIME, &exposure));
        // 1/125 has no exact float form, so the check allows a small tolerance.
        EXPECT_NEAR(exposure, 1.0 / 125, 1e-7);
        ASSERT_TRUE(TIFFReadGPSDirectory(file.tiff, gps));
        const char* datum = nullptr;
        ASSERT_TRUE(TIFFGetField(file.tiff, GPSTAG_MAPDATUM, &datum));
        EXPECT_STREQ(datum, "WGS-84");
    }
}

TEST_F(TiffMetadata, WithoutAllMetadataOnlySoftwareDateCopyrightAndProfileAreWritten)
{
    const std::string path = SaveWith(FullMap(), 0);
    const CTagMap read = Read(path).metadata;
    std::vector<uint32_t> ids;
    for (const auto& [id, values] : read) ids.push_back(id);
    // The comparison depends on order as well as content: the map has to yield the four ids in
    // this sequence. Description, maker, XMP, IPTC, EXIF and GPS values are in the source map but
    // must be absent.
    EXPECT_EQ(ids, (std::vector<uint32_t>{kTagSoftware, kTagDateTime, kTagCopyright, kTagIccProfile}));
    CLibTiffFile file(path, "r");
    uint64_t offset = 0;
    EXPECT_FALSE(TIFFGetField(file.tiff, TIFFTAG_EXIFIFD, &offset));
    EXPECT_FALSE(TIFFGetField(file.tiff, TIFFTAG_GPSIFD, &offset));
}

TEST_F(TiffMetadata, OnlyDirectoriesWithKnownFieldsArePointedTo)
{
    // One directory gets a field that is written, the other just a field that is dropped. The GPS
    // directory would thus be empty, and the main directory must not point to it.
    CTagMap map;
    Put<uint16_t>(map, Exif(0x8822), {2}, kTagTypeUnsignedShort);
    Put<uint16_t>(map, Gps(31), {9}, kTagTypeUnsignedShort); // no GPS field the table knows
    const std::string path = SaveWith(map, -1);
    CLibTiffFile file(path, "r");
    uint64_t offset = 0;
    EXPECT_TRUE(TIFFGetField(file.tiff, TIFFTAG_EXIFIFD, &offset));
    EXPECT_FALSE(TIFFGetField(file.tiff, TIFFTAG_GPSIFD, &offset));
    file.Close();
    const CTagMap read = Read(path).metadata;
    EXPECT_TRUE(read.GetTag(Exif(0x8822)));
    EXPECT_FALSE(read.GetTag(Gps(31)));
}

TEST_F(TiffMetadata, WritesNoMetadataWithoutAMap)
{
    auto bitmap = Make(3, 3, kPixelGrey8);
    const std::string path = (folder / "plain.tif").string();
    auto view = bitmap->CreateView(0, 1, 0);
    CError errors;
    ASSERT_TRUE(GetTiffLibrary()->Save(*view, errors, {0, 0}, {3, 3}, nullptr,
                                       TiffArguments(path, true, false, false, "none"), nullptr));
    // Empty also means that the writer adds no software or date tag of its own accord.
    EXPECT_TRUE(Read(path).metadata.IsEmpty());
}

// The EXIF pointer of the main directory, found by walking the file's first directory.
static size_t ExifPointerValueAt(const Bytes& file)
{
    // Walks the classic layout: a 32-bit directory offset at byte 4, a 16-bit entry count, then
    // 12-byte entries. Numbers are taken in the machine's byte order, so the file must have been
    // written in that order.
    uint32_t ifd;
    std::memcpy(&ifd, file.data() + 4, 4);
    uint16_t count;
    std::memcpy(&count, file.data() + ifd, 2);
    for (uint16_t i = 0; i < count; ++i) {
        // With the directory at 8, entry 2 starts at 8 + 2 + 24 = 34. Its value follows tag, type
        // and count, 8 bytes further on at 42.
        const size_t entry = ifd + 2 + size_t(i) * 12;
        uint16_t tag;
        std::memcpy(&tag, file.data() + entry, 2);
        if (tag == kTiffTagExifPointer) return entry + 8;
    }
    // Zero can stand for "not found" because the file header lies there.
    return 0;
}

TEST_F(TiffMetadata, CorruptSubDirectoryOffsetKeepsTheImageAndTheOtherMetadata)
{
    // The classic form is forced because the walk relies on 32-bit offsets and 12-byte entries.
    const std::string saved = SaveWith(FullMap(), -1, ETiffForm::Classic);
    const Bytes original = ReadFileBytes(saved);
    const size_t at = ExifPointerValueAt(original);
    ASSERT_NE(at, 0u);
    // The first offset lies far beyond the end, and adding 16 to it wraps to 0 in 32 bits. The
    // second leaves room for the entry count but for no entry. The third is odd and inside the
    // file, so unrelated bytes are taken for a directory.
    for (uint32_t offset : {0xFFFFFFF0u, uint32_t(original.size() - 2), 9u}) {
        SCOPED_TRACE(offset);
        Bytes damaged = original;
        std::memcpy(damaged.data() + at, &offset, 4);
        const std::string path = (folder / "damaged.tif").string();
        WriteFileBytes(path, damaged);
        CBitmapFileInformation information = Read(path);
        EXPECT_EQ(information.width, 9);
        EXPECT_EQ(Texts(information.metadata, kTagSoftware), (std::vector<std::string>{"Quilvant"}));
        // The GPS directory and the IPTC block hang on pointers of their own, so a bad EXIF
        // pointer must not stop their reading.
        EXPECT_TRUE(information.metadata.GetTag(Gps(2)));
        EXPECT_EQ(Texts(information.metadata, kKeywords), (std::vector<std::string>{"alpha", "beta", "gamma"}));
        CError errors;
        auto bitmap = GetTiffLibrary()->Load(path, {}, nullptr, information, manager, 0, errors);
        ASSERT_TRUE(bitmap) << errors.GetErrorText();
        auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        EXPECT_EQ(PixelSamples(*view, 4, 2), PatternSamples(4, 2, false, false, false));
    }
}

// An EXIF directory written by libtiff: its rationals come back exact, a field outside the table
// is not stored.
TEST_F(TiffMetadata, ReadsExifThatLibtiffWroteAndSkipsFieldsOutsideTheTable)
{
    const std::string path = (folder / "libtiff.tif").string();
    {
#if defined(QUILVANT_ASAN)
        // libtiff keeps a few bytes of the custom directory's field list after the directory is
        // replaced; the leak is the fixture writer's, not the library's under test.
        __lsan::ScopedDisabler libtiffKeepsFieldList;
#endif
        // The inner scope closes the file before the library opens it.
        CLibTiffFile file(path, "w");
        TIFF* t = file.tiff;
        // The order matters: the EXIF directory is written first because its offset is needed as a
        // field of the main directory. The create calls return 0 for success, unlike the write
        // calls.
        ASSERT_TRUE(TIFFCreateEXIFDirectory(t) == 0);
        TIFFSetField(t, EXIFTAG_EXPOSURETIME, 0.5);
        TIFFSetField(t, EXIFTAG_GAINCONTROL, 1);
        uint64_t exif = 0;
        ASSERT_TRUE(TIFFWriteCustomDirectory(t, &exif));
        // Makes a fresh ordinary directory current, so the fields below no longer go into the EXIF
        // one.
        ASSERT_TRUE(TIFFCreateDirectory(t) == 0);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_EXIFIFD, exif);
        uint8_t row[2] = {10, 20};
        ASSERT_EQ(TIFFWriteScanline(t, row, 0, 0), 1);
        ASSERT_TRUE(TIFFWriteDirectory(t));
    }
    const CTagMap read = Read(path).metadata;
    const CTag* exposure = read.GetTag(Exif(0x829A));
    ASSERT_TRUE(exposure);
    // The cast proves that the value was stored as an unsigned rational and not as a
    // floating-point number.
    const auto* rational = dynamic_cast<const CTagUnsignedRational*>(exposure);
    ASSERT_TRUE(rational);
    ASSERT_EQ(rational->GetItems().size(), 1u);
    // Compares the quotient, because libtiff picks the fraction itself: 1/2 and 5/10 are equally
    // right.
    EXPECT_EQ(double(rational->GetItems()[0].numerator) / rational->GetItems()[0].denominator, 0.5);
    EXPECT_FALSE(read.GetTag(Exif(0xA407))); // GainControl
}
