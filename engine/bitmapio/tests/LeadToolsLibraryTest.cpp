#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOLeadToolsLibrary.h"
#include "engine/bitmapio/JpegIccProfile.h"
#include "engine/bitmapio/LeadToolsComments.h"
#include "engine/bitmapio/LeadToolsFormats.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "platform/rasterfiles/ExifBlock.h"
#include "testing/Samples.h"
#include "testing/SamplesFolder.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <png.h>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;
using BitmapTesting::CBitmapTest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class LeadToolsLibrary : public CBitmapTest {
protected:
    // A bitmap whose colours all lie on the 256-colour palette's cube (so palette saves keep them).
    CSmartPtr<CMultiResolutionBitmap> MakeCubeBitmap(int32_t width, int32_t height, bool blackWhite)
    {
        auto bitmap = Make(width, height, kPixelRGBA8);
        auto view = bitmap->CreateView(0, 1, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
                uint8_t* p = tile->GetPixelAddressUnchecked(CIntPoint(x, y));
                const int v = x * 3 + y * 7;
                if (blackWhite) p[0] = p[1] = p[2] = v % 2 ? 255 : 0;
                else p[0] = uint8_t(v % 6 * 51), p[1] = uint8_t(v / 6 % 6 * 51), p[2] = uint8_t((v + 2) % 6 * 51);
                p[3] = 255;
                tile->MarkDirty();
            }
        return bitmap;
    }

    bool Save(CMultiResolutionBitmap& bitmap, const std::string& file, const char* format, int32_t colourType,
              const CTagMap* metadata = nullptr, CError* report = nullptr)
    {
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(bitmap);
        arguments.fileName = file;
        arguments.SetFormatName(format);
        arguments.colourType = colourType;
        arguments.metadata = metadata;
        arguments.allMetadata = 1;
        CError own;
        CError& errors = report ? *report : own;
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const bool saved = GetLeadToolsLibrary()->Save(*view, errors, CIntPoint(0, 0),
                                                       CIntPoint(bitmap.GetWidth(), bitmap.GetHeight()), nullptr,
                                                       arguments, nullptr);
        EXPECT_TRUE(saved || report) << errors.GetErrorText();
        return saved;
    }

    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& file, CBitmapFileInformation& information, CError& errors)
    {
        if (!GetLeadToolsLibrary()->GetFileInformation(file, information, errors)) return nullptr;
        if (!manager) MakeManager(16);
        return GetLeadToolsLibrary()->Load(file, CIntPoint(0, 0), nullptr, information, manager, 0, errors);
    }

    Testing::CTempFolder folder;
};

struct SRoundTrip {
    const char* format;
    int32_t colourType;
    bool lossless;
};

TEST_F(LeadToolsLibrary, EveryFormatAndColourTypeRoundTrips)
{
    const SRoundTrip cases[] = {
        {"bmp", kColourTypeTrueColour, true}, {"bmp", kColourTypeGrey, true}, {"bmp", kColourTypePalette256, true},
        {"bmp", kColourTypeBlackWhite, true}, {"bmp", kColourTypePalette16, true}, {"os2", kColourTypeTrueColour, true},
        {"os2", kColourTypePalette256, true}, {"png", kColourTypeTrueColour, true}, {"png", kColourTypeGrey, true},
        {"png", kColourTypePalette256, true}, {"png", kColourTypeBlackWhite, true}, {"tga", kColourTypeTrueColour, true},
        {"tga", kColourTypeGrey, true},       {"tga", kColourTypePalette256, true}, {"pcx", kColourTypeTrueColour, true},
        {"pcx", kColourTypeGrey, true},       {"pcx", kColourTypeBlackWhite, true}, {"ras", kColourTypeTrueColour, true},
        {"ras", kColourTypeGrey, true},       {"ras", kColourTypePalette256, true}, {"jpg", kColourTypeTrueColour, false},
        {"jpg", kColourTypeGrey, false},
    };
    for (const SRoundTrip& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " colour type " + std::to_string(c.colourType));
        const bool grey = c.colourType == kColourTypeGrey;
        const bool palette = c.colourType == kColourTypePalette256 || c.colourType == kColourTypePalette16;
        auto source = palette ? MakeCubeBitmap(37, 21, c.colourType == kColourTypePalette16)
                      : c.colourType == kColourTypeBlackWhite ? MakeCubeBitmap(37, 21, true)
                                                              : Make(37, 21, grey ? kPixelGrey8 : kPixelRGBA8);
        if (!palette && c.colourType != kColourTypeBlackWhite) BitmapTesting::FillLevel0(*source, 3);
        const std::string file = (folder / (std::string("picture.") + c.format)).string();
        ASSERT_TRUE(GetLeadToolsLibrary()->AcceptsSaveArguments([&] {
            CBitmapFileSaveArguments a;
            a.SetFormatName(c.format);
            a.colourType = c.colourType;
            return a;
        }()));
        ASSERT_TRUE(Save(*source, file, c.format, c.colourType));
        CBitmapFileInformation information;
        CError errors;
        auto loaded = Load(file, information, errors);
        ASSERT_TRUE(loaded) << errors.GetErrorText();
        EXPECT_STREQ(information.GetLibraryName(), "LeadTools");
        EXPECT_STREQ(information.GetFormatName(), c.format);
        EXPECT_EQ(loaded->GetWidth(), 37);
        EXPECT_EQ(loaded->GetHeight(), 21);
        const bool greyFile = grey || c.colourType == kColourTypeBlackWhite;
        EXPECT_EQ(loaded->GetPixelKind(), greyFile ? kPixelGrey8 : kPixelRGBA8);
        if (!c.lossless || greyFile != grey) continue;
        EXPECT_TRUE(loaded->IsEqual(*source));
    }
}

TEST_F(LeadToolsLibrary, BlackAndWhiteSavesLoadAsGreyWithTheirPixels)
{
    auto source = MakeCubeBitmap(19, 5, true);
    auto expected = Make(19, 5, kPixelGrey8);
    {
        auto from = source->CreateView(0, 1, 0);
        auto to = expected->CreateView(0, 1, 0);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 19; ++x) {
                CTileNode* tile = to->LockTileAt(CIntPoint(x, y));
                uint8_t* p = tile->GetPixelAddressUnchecked(CIntPoint(x, y));
                p[0] = from->GetPixelAddressFast(CIntPoint(x, y))[0], p[1] = 255;
                tile->MarkDirty();
            }
    }
    for (const char* format : {"bmp", "png", "pcx", "ras"}) {
        SCOPED_TRACE(format);
        const std::string file = (folder / "bw").string();
        ASSERT_TRUE(Save(*source, file, format, kColourTypeBlackWhite));
        CBitmapFileInformation information;
        CError errors;
        auto loaded = Load(file, information, errors);
        ASSERT_TRUE(loaded) << errors.GetErrorText();
        EXPECT_EQ(information.bitsPerPixel, 1);
        EXPECT_TRUE(loaded->IsEqual(*expected));
    }
}

TEST_F(LeadToolsLibrary, JpegMetadataAndProfileSurviveASaveAndReload)
{
    auto source = Make(16, 16, kPixelRGBA8);
    BitmapTesting::FillLevel0(*source, 1);
    CTagMap metadata;
    metadata.SetStringTag(kTagSoftware, "Quilvant");
    const uint32_t exposure[2] = {1, 250};
    metadata.SetTag(MakeTagId(kTagGroupExif, 0x829A), exposure, sizeof exposure, kTagTypeUnsignedRational);
    metadata.SetStringTag(kTagExifVersion, "0230");
    const uint8_t gpsVersion[4] = {2, 3, 0, 0};
    metadata.SetTag(MakeTagId(kTagGroupGps, 0), gpsVersion, sizeof gpsVersion, kTagTypeByte);
    metadata.SetStringTag(MakeIptcTagId(2, 25), "forest");
    metadata.SetStringTag(MakeIptcTagId(2, 25), "path");
    Bytes profile(70000);
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 7);
    metadata.SetTag(kTagIccProfile, profile.data(), profile.size(), kTagTypeByte);

    const std::string file = (folder / "meta.jpg").string();
    ASSERT_TRUE(Save(*source, file, "jpg", kColourTypeTrueColour, &metadata));
    CBitmapFileInformation information;
    CError errors;
    ASSERT_TRUE(GetLeadToolsLibrary()->GetFileInformation(file, information, errors)) << errors.GetErrorText();
    EXPECT_EQ(information.libraryFormatCode, 98);
    const CTagMap& read = information.metadata;
    ASSERT_TRUE(read.GetTag(kTagSoftware));
    EXPECT_EQ(read.GetTag(kTagSoftware)->GetText(), "Quilvant");
    ASSERT_TRUE(read.GetTag(MakeTagId(kTagGroupExif, 0x829A)));
    EXPECT_EQ(read.GetTag(MakeTagId(kTagGroupExif, 0x829A))->GetText(), metadata.GetTag(MakeTagId(kTagGroupExif, 0x829A))->GetText());
    ASSERT_TRUE(read.GetTag(MakeTagId(kTagGroupGps, 0)));
    EXPECT_EQ(Bytes(read.GetTag(MakeTagId(kTagGroupGps, 0))->GetBytes().begin(), read.GetTag(MakeTagId(kTagGroupGps, 0))->GetBytes().end()),
              Bytes(gpsVersion, gpsVersion + 4));
    const auto keywords = read.GetTags(MakeIptcTagId(2, 25));
    ASSERT_EQ(keywords.size(), 2u);
    EXPECT_EQ(keywords[0]->GetText(), "forest");
    EXPECT_EQ(keywords[1]->GetText(), "path");
    ASSERT_TRUE(read.GetTag(kTagIccProfile));
    const auto back = read.GetTag(kTagIccProfile)->GetBytes();
    EXPECT_EQ(Bytes(back.begin(), back.end()), profile);
}

TEST_F(LeadToolsLibrary, JpegWithoutExifIdsIsWrittenAsJfif)
{
    CTagMap iptcOnly;
    iptcOnly.SetStringTag(MakeIptcTagId(2, 25), "k");
    iptcOnly.SetStringTag(kTagSoftware, "s");
    CTagMap withExif = iptcOnly;
    withExif.SetStringTag(kTagExifVersion, "0230");
    struct SCase { const CTagMap* metadata; int32_t code; };
    for (const SCase& c : {SCase{&iptcOnly, 10}, SCase{&withExif, 98}, SCase{nullptr, 98}}) {
        CBitmapFileSaveArguments arguments;
        arguments.SetFormatName("jpeg");
        arguments.colourType = kColourTypeTrueColour;
        arguments.metadata = c.metadata;
        const SLeadToolsSaveFormat* entry = FindLeadToolsSaveFormat(arguments);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->code, c.code);
    }
}

TEST(LeadToolsTables, QualityFactorsAndBitsPerPixel)
{
    EXPECT_EQ(GetLeadToolsQualityFactor(1, 98), 2);
    EXPECT_EQ(GetLeadToolsQualityFactor(128, 98), 129);
    EXPECT_EQ(GetLeadToolsQualityFactor(255, 98), 255);
    EXPECT_EQ(GetLeadToolsQualityFactor(0, 98), 2);
    EXPECT_EQ(GetLeadToolsQualityFactor(300, 98), 255);
    EXPECT_EQ(GetLeadToolsQualityFactor(128, 75), 0);
    EXPECT_EQ(GetLeadToolsBitsPerPixel(kColourTypeGrey, false, 98), 0);
    EXPECT_EQ(GetLeadToolsBitsPerPixel(kColourTypeTrueColour, true, 6), 32);
    EXPECT_EQ(GetLeadToolsBitsPerPixel(kColourTypePalette16, false, 6), 4);
}

TEST(LeadToolsTables, CommentIndicesAndTagIdsMapBothWays)
{
    EXPECT_EQ(FindLeadToolsCommentTag(0), 315u);
    EXPECT_EQ(FindLeadToolsCommentTag(9), 305u);
    EXPECT_EQ(FindLeadToolsCommentTag(10), 0x4000Au);
    EXPECT_EQ(FindLeadToolsCommentTag(21), MakeTagId(kTagGroupExif, 0x9000));
    EXPECT_EQ(FindLeadToolsCommentTag(67), MakeTagId(kTagGroupGps, 0x1A));
    EXPECT_EQ(FindLeadToolsCommentTag(174), MakeTagId(kTagGroupExif, 0xA302));
    EXPECT_EQ(FindLeadToolsCommentTag(181), MakeIptcTagId(2, 0));
    EXPECT_EQ(FindLeadToolsCommentTag(226), MakeIptcTagId(2, 135));
    EXPECT_EQ(FindLeadToolsCommentTag(240), MakeTagId(kTagGroupExif, 0xA420));
    EXPECT_EQ(FindLeadToolsCommentTag(244), MakeTagId(kTagGroupGps, 0x1E));
    EXPECT_EQ(FindLeadToolsComment(0x12345), -1);
    for (int32_t index = 0; index < kLeadToolsCommentCount; ++index) {
        const uint32_t id = FindLeadToolsCommentTag(index);
        if (id >= 0x40000) continue;
        EXPECT_EQ(FindLeadToolsComment(id), index);
    }
}

TEST_F(LeadToolsLibrary, ALeadCommentThreeIsNotTakenIntoTheMetadata)
{
    auto source = Make(8, 8, kPixelRGBA8);
    CTagMap metadata;
    metadata.SetStringTag(270, "LEAD Technologies");
    metadata.SetStringTag(kTagExifVersion, "0230");
    const std::string file = (folder / "lead.jpg").string();
    ASSERT_TRUE(Save(*source, file, "jpg", kColourTypeTrueColour, &metadata));
    CBitmapFileInformation information;
    CError errors;
    ASSERT_TRUE(GetLeadToolsLibrary()->GetFileInformation(file, information, errors));
    EXPECT_FALSE(information.metadata.GetTag(270));
    EXPECT_TRUE(information.metadata.GetTag(kTagExifVersion));
}

// The ICC profile's APP2 segments.
class JpegIccProfile : public LeadToolsLibrary {
protected:
    std::string MakeJpeg(const std::vector<Platform::SJpegSegment>& segments = {})
    {
        auto source = Make(8, 8, kPixelRGBA8);
        const std::string file = (folder / "icc.jpg").string();
        Save(*source, file, "jpg", kColourTypeTrueColour);
        if (segments.empty()) return file;
        // Rewrite with the segments after the start of image.
        Bytes bytes = ReadBytes(file);
        Bytes out(bytes.begin(), bytes.begin() + 2);
        for (const auto& s : segments) {
            const size_t l = s.data.size() + 2;
            out.insert(out.end(), {0xFF, s.marker, uint8_t(l >> 8), uint8_t(l)});
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
        out.insert(out.end(), bytes.begin() + 2, bytes.end());
        WriteBytes(file, out);
        return file;
    }

    static Platform::SJpegSegment Part(int sequence, int count, const Bytes& data, const char* name = "ICC_PROFILE")
    {
        Platform::SJpegSegment s{0xE2, Bytes(name, name + 12)};
        s.data.push_back(uint8_t(sequence));
        s.data.push_back(uint8_t(count));
        s.data.insert(s.data.end(), data.begin(), data.end());
        return s;
    }
};

TEST_F(JpegIccProfile, SegmentSizesFollowTheProfileSize)
{
    for (const size_t size : {size_t(65519), size_t(65520)}) {
        const std::string file = MakeJpeg();
        const Bytes profile(size, 0x5A);
        const auto tag = CTag::Create(kTagTypeByte, kTagIccProfile, profile.data(), profile.size());
        CError errors;
        ASSERT_TRUE(InsertJpegIccProfile(file, errors, *tag));
        const Bytes bytes = ReadBytes(file);
        // The first segment's length field.
        const uint64_t scan = [&] {
            CUniqueFd fd(::open(file.c_str(), O_RDONLY));
            return FindJpegStartOfScan(fd.Get());
        }();
        const size_t segments = size == 65519 ? 1 : 2;
        const size_t first = scan - (size + 18 * segments);
        EXPECT_EQ(bytes[first], 0xFF);
        EXPECT_EQ(bytes[first + 1], 0xE2);
        EXPECT_EQ(bytes[first + 2] << 8 | bytes[first + 3], 65535);
        EXPECT_EQ(bytes[first + 17], segments);
        auto back = ReadJpegIccProfile(file, errors);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetSize(), size);
    }
}

TEST_F(JpegIccProfile, AProfileTooLargeIsRefusedAndTheFileKept)
{
    const std::string file = MakeJpeg();
    const Bytes before = ReadBytes(file);
    const Bytes profile(kIccBytesPerSegment * kIccMaxSegments + 1, 1);
    const auto tag = CTag::Create(kTagTypeByte, kTagIccProfile, profile.data(), profile.size());
    CError errors;
    EXPECT_FALSE(InsertJpegIccProfile(file, errors, *tag));
    EXPECT_EQ(errors.GetErrorId(), kMessageIccProfileTooLarge);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(JpegIccProfile, TheProfileGoesAfterTheExifSegment)
{
    const Bytes exif = Platform::BuildExifBlock(std::vector<Platform::SExifEntry>{
        {Platform::EExifDirectory::Main, 305, Platform::kExifAscii, 2, {'q', 0}}});
    const std::string file = MakeJpeg({{0xE1, exif}});
    const Bytes profile(100, 3);
    CError errors;
    ASSERT_TRUE(InsertJpegIccProfile(file, errors, *CTag::Create(kTagTypeByte, kTagIccProfile, profile.data(), profile.size())));
    const Bytes bytes = ReadBytes(file);
    const auto at = [&](uint8_t marker) {
        for (size_t i = 2; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == marker) return i;
        return bytes.size();
    };
    EXPECT_LT(at(0xE1), at(0xE2));
    EXPECT_LT(at(0xE2), at(0xDA));
}

TEST_F(JpegIccProfile, OnlyCompleteOrderedSegmentsGiveAProfile)
{
    const Bytes a(10, 1), b(5, 2);
    Bytes ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    struct SCase { const char* what; std::vector<Platform::SJpegSegment> segments; bool found; };
    const SCase cases[] = {
        {"1 and 2 of 2", {Part(1, 2, a), Part(2, 2, b)}, true},
        {"1 of 2 alone", {Part(1, 2, a)}, false},
        {"2 of 2 before 1 of 2", {Part(2, 2, b), Part(1, 2, a)}, false},
        {"another name skipped", {Part(1, 2, a), Part(1, 1, b, "FPXR\0\0\0\0\0\0\0"), Part(2, 2, b)}, true},
        {"a later 1 starts over", {Part(1, 2, b), Part(1, 2, a), Part(2, 2, b)}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = MakeJpeg(c.segments);
        CError errors;
        auto tag = ReadJpegIccProfile(file, errors);
        EXPECT_EQ(tag != nullptr, c.found);
        if (tag) {
            EXPECT_EQ(Bytes(tag->GetBytes().begin(), tag->GetBytes().end()), ab);
        }
    }
}

TEST_F(LeadToolsLibrary, SamplePhotosLoadWithTheirSizeAndTopRowOnTop)
{
    const std::filesystem::path samples = Testing::SamplesFolder();
    if (!std::filesystem::exists(samples)) QUILVANT_SAMPLES_MISSING("no sample photographs");
    struct SSample { const char* file; int32_t width, height; };
    for (const SSample& s : {SSample{"path-row/view01.jpg", 512, 384}, SSample{"path-grid/view04.jpg", 640, 480},
                             SSample{"path-lens/view02.jpg", 800, 600}, SSample{"path-mosaic/tile12.jpg", 900, 700}}) {
        SCOPED_TRACE(s.file);
        const std::string file = (samples / s.file).string();
        CBitmapFileInformation information;
        CError errors;
        auto bitmap = Load(file, information, errors);
        ASSERT_TRUE(bitmap) << errors.GetErrorText();
        EXPECT_EQ(bitmap->GetWidth(), s.width);
        EXPECT_EQ(bitmap->GetHeight(), s.height);
        // The file's first row is the bitmap's top row (bitmap rows count from the bottom).
        Bytes firstRow;
        CUniqueFd fd(::open(file.c_str(), O_RDONLY));
        Platform::LoadRaster(fd.Get(), 24, Platform::kRasterOrderRGB,
                             [&](const Platform::SRasterRows& rows, const uint8_t* line, int32_t, int32_t) {
                                 firstRow.assign(line, line + rows.bytesPerLine);
                                 return kLeadToolsCancel;
                             });
        auto view = bitmap->CreateView(0, 1, 0);
        int wrong = 0;
        for (int32_t x = 0; x < s.width; ++x) {
            const uint8_t* p = view->GetPixelAddressFast(CIntPoint(x, s.height - 1)); // blue, green, red, alpha
            wrong += p[2] != firstRow[size_t(x) * 3] || p[1] != firstRow[size_t(x) * 3 + 1] || p[0] != firstRow[size_t(x) * 3 + 2];
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(LeadToolsLibrary, CutFilesFailWithTheirMessageAndOtherFilesAreDeclined)
{
    auto source = Make(40, 30, kPixelRGBA8);
    BitmapTesting::FillLevel0(*source, 2);
    for (const char* format : {"jpg", "png", "bmp", "tga", "pcx", "ras"}) {
        SCOPED_TRACE(format);
        const std::string file = (folder / "cut").string();
        ASSERT_TRUE(Save(*source, file, format, kColourTypeTrueColour));
        Bytes bytes = ReadBytes(file);
        bytes.resize(bytes.size() * 2 / 3);
        WriteBytes(file, bytes);
        CBitmapFileInformation information;
        CError errors;
        EXPECT_FALSE(Load(file, information, errors));
        EXPECT_EQ(errors.GetErrorId(), 10074) << errors.GetErrorText();
    }
    const std::string tiff = (folder / "other.tif").string();
    WriteBytes(tiff, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
    CBitmapFileInformation information;
    CError errors;
    EXPECT_FALSE(GetLeadToolsLibrary()->GetFileInformation(tiff, information, errors));
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(LeadToolsLibrary, AFailedSaveLeavesTheOldFileWhole)
{
    auto source = Make(8, 8, kPixelRGBA8);
    const std::string file = (folder / "keep.jpg").string();
    WriteBytes(file, Bytes{'o', 'l', 'd'});
    CTagMap metadata;
    metadata.SetStringTag(kTagExifVersion, "0230");
    const Bytes huge(70000, 'x');
    metadata.SetTag(MakeTagId(kTagGroupExif, 0x927C), huge.data(), huge.size(), kTagTypeByte); // maker note
    CError errors;
    EXPECT_FALSE(Save(*source, file, "jpg", kColourTypeTrueColour, &metadata, &errors));
    EXPECT_EQ(errors.GetErrorId(), kMessageJpegMetadataTooLarge);
    EXPECT_EQ(ReadBytes(file), (Bytes{'o', 'l', 'd'}));
}

TEST(LeadToolsRegistry, TheProgramRegistryHoldsTheLibraryAndItsFormats)
{
    EXPECT_TRUE(FindLibraryByName("LeadTools"));
    for (const char* name : {"bmp", "os2", "jpg", "jpeg", "png", "tga", "pcx", "ras"}) EXPECT_TRUE(FindFormat(name)) << name;
}

} // namespace

namespace {

// A grey PNG with 16-bit alpha keeps its depth: it needs the 16-bit grey kind.
TEST_F(LeadToolsLibrary, SixteenBitGreyWithAlphaLoadsIntoTheSixteenBitGreyKind)
{
    const std::string file = (folder / "grey16.png").string();
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, 2, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    uint8_t row[8] = {0x12, 0x34, 0xFF, 0xFF, 0xAB, 0xCD, 0x80, 0x00}; // big-endian grey, alpha
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);

    CBitmapFileInformation information;
    CError errors;
    auto bitmap = Load(file, information, errors);
    ASSERT_TRUE(bitmap) << errors.GetErrorText();
    EXPECT_EQ(bitmap->GetPixelKind(), kPixelGrey16);
    auto view = bitmap->CreateView(0, 1, 0);
    uint16_t pixels[2][2];
    std::memcpy(pixels[0], view->GetPixelAddressFast(CIntPoint(0, 0)), 4);
    std::memcpy(pixels[1], view->GetPixelAddressFast(CIntPoint(1, 0)), 4);
    EXPECT_EQ(pixels[0][0], 0x1234);
    EXPECT_EQ(pixels[0][1], 0xFFFF);
    EXPECT_EQ(pixels[1][0], 0xABCD);
    EXPECT_EQ(pixels[1][1], 0xFFFF); // the line transfer keeps alpha as covered or void
}

} // namespace
