// EXIF and GPS directories that claim more than their file holds: what lies inside the file is
// kept, the rest is left out with a warning, and reading never hands out more bytes than the file
// has (the fuzz pass bounds the memory and time of the fixtures).
#include "TiffTesting.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/bitmapio/tiff/TiffDataBounds.h"
#include "engine/bitmapio/tiff/TiffMetadata.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string>

using namespace TiffTesting;

namespace {

constexpr uint16_t kDateTimeOriginal = 0x9003, kExposureTime = 0x829A, kUserComment = 0x9286;
constexpr uint32_t kAtValues = 0x80000000; // an offset counted from the start of the value area

struct SEntry {
    uint16_t tag, type;
    uint32_t count;
    uint32_t value; // the value itself when it fits, else its offset (kAtValues + n: n bytes into the values)
};

void Put16(Bytes& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(Bytes& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void PutEntry(Bytes& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    Put16(out, tag);
    Put16(out, type);
    Put32(out, count);
    Put32(out, value);
}

const char kDate[20] = "2024:01:02 03:04:05";

// A little-endian 2×2 grey TIFF whose EXIF directory holds the entries (its count field says
// declaredCount when given), followed by the value area: the date text, then filler.
Bytes TiffWithExif(const std::vector<SEntry>& entries, std::optional<uint16_t> declaredCount = {})
{
    Bytes out = {'I', 'I', 42, 0};
    Put32(out, 8);
    constexpr uint32_t kMainEntries = 9, kPixels = 8 + 2 + kMainEntries * 12 + 4, kExif = kPixels + 4;
    const uint32_t values = kExif + 2 + uint32_t(entries.size()) * 12 + 4;
    Put16(out, kMainEntries);
    PutEntry(out, 256, 3, 1, 2);
    PutEntry(out, 257, 3, 1, 2);
    PutEntry(out, 258, 3, 1, 8);
    PutEntry(out, 259, 3, 1, 1);
    PutEntry(out, 262, 3, 1, 1);
    PutEntry(out, 273, 4, 1, kPixels);
    PutEntry(out, 277, 3, 1, 1);
    PutEntry(out, 279, 4, 1, 4);
    PutEntry(out, 34665, 4, 1, kExif);
    Put32(out, 0);
    out.insert(out.end(), {10, 20, 30, 40});
    Put16(out, declaredCount.value_or(uint16_t(entries.size())));
    for (const SEntry& e : entries)
        PutEntry(out, e.tag, e.type, e.count, e.value >= kAtValues ? values + (e.value - kAtValues) : e.value);
    Put32(out, 0);
    out.insert(out.end(), kDate, kDate + sizeof kDate);
    out.resize(out.size() + 100, 'x');
    return out;
}

// Counts what the directory reader hands out.
class CRecordingFunctor final : public ITiffFieldFunctor {
public:
    int Call(int, CTiffFieldArguments& arguments) override
    {
        const uint32_t size = arguments.type == 5 || arguments.type == 10 ? 8 : arguments.type == 3 ? 2
                              : arguments.type == 4                       ? 4
                                                                          : 1;
        bytes += uint64_t(arguments.count) * size;
        ++fields;
        return 1;
    }
    uint64_t bytes = 0;
    int fields = 0;
};

struct SDirectoryCase {
    const char* name;
    std::vector<SEntry> entries;
    std::optional<uint16_t> declaredCount;
    ESubDirectoryRead read;
    bool keepsDate;
};

const SEntry kDateEntry{kDateTimeOriginal, 2, 20, kAtValues};

std::vector<SEntry> Repeated(SEntry entry, size_t times) { return std::vector<SEntry>(times, entry); }

std::vector<SEntry> DateThen(std::vector<SEntry> more)
{
    more.insert(more.begin(), kDateEntry);
    return more;
}

const SDirectoryCase kDirectories[] = {
    {"inside the file", {kDateEntry, {kExposureTime, 5, 1, kAtValues + 20}}, {}, ESubDirectoryRead::Whole, true},
    {"a value of 64 MiB at an offset inside the file", DateThen({{kUserComment, 7, (64u << 20) - 1, 8}}), {},
     ESubDirectoryRead::FieldsBeyondFile, true},
    {"a value at an offset beyond the end", DateThen({{kUserComment, 7, 8, 0xFFFFFF00u}}), {},
     ESubDirectoryRead::FieldsBeyondFile, true},
    {"a count whose bytes pass 32 bits", DateThen({{kExposureTime, 5, 0x20000001u, 8}}), {},
     ESubDirectoryRead::FieldsBeyondFile, true},
    // Each fits the file, together they would read it 64 times over.
    {"values that together pass the file's size", DateThen(Repeated({kUserComment, 7, 150, 8}, 64)), {},
     ESubDirectoryRead::FieldsBeyondFile, true},
    {"a table longer than the file", {kDateEntry}, uint16_t(400), ESubDirectoryRead::BeyondFile, false},
    {"a table beyond the limit of entries", {kDateEntry}, uint16_t(65535), ESubDirectoryRead::BeyondFile, false},
};

class TiffDirectoryLimits : public ::testing::TestWithParam<SDirectoryCase> {
protected:
    Testing::CTempFolder folder;
};

TEST_P(TiffDirectoryLimits, KeepWhatLiesInsideTheFileAndWarnOfTheRest)
{
    const SDirectoryCase& c = GetParam();
    const std::string path = (folder / "exif.tif").string();
    const Bytes bytes = TiffWithExif(c.entries, c.declaredCount);
    WriteFileBytes(path, bytes);

    {
        CTiffFile file(path, "rCLm");
        ASSERT_TRUE(file.IsOpen());
        uint64_t offset = 0;
        ASSERT_TRUE(file.GetField(kTiffTagExifPointer, &offset));
        CRecordingFunctor recorder;
        EXPECT_EQ(file.ReadSubDirectory(offset, CPrivateDataSubDirectoryInfo(kTiffTagExifPointer), recorder), c.read);
        EXPECT_LE(recorder.bytes, bytes.size());
    }

    CBitmapFileInformation information;
    CError errors;
    ASSERT_TRUE(GetTiffLibrary()->GetFileInformation(path, information, errors));
    EXPECT_EQ(information.width, 2);
    EXPECT_EQ(information.metadata.GetTag(MakeTagId(kTagGroupExif, kDateTimeOriginal)) != nullptr, c.keepsDate);
    if (c.read == ESubDirectoryRead::Whole) {
        EXPECT_FALSE(errors.HasWarnings()) << errors.GetWarningText();
        EXPECT_TRUE(information.metadata.GetTag(MakeTagId(kTagGroupExif, kExposureTime)));
    } else {
        ASSERT_EQ(errors.GetWarningCount(), 1u);
        EXPECT_EQ(errors.GetWarningIdAt(0), kMessageTiffDirectoryBeyondFile);
        EXPECT_EQ(std::string(errors.GetWarningText(0)),
                  "The EXIF metadata of \"" + path + "\" claims more bytes than the file holds; what lies beyond "
                                                     "the file was left out.");
    }
    EXPECT_FALSE(errors.HasErrors());
}

INSTANTIATE_TEST_SUITE_P(Directories, TiffDirectoryLimits, ::testing::ValuesIn(kDirectories), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// A 30000 × 30000 picture from four bytes of plain data, and from a 64-byte file compressed:
// refused before its bitmap is made.
TEST(TiffPictureBounds, APictureTheFileCannotHoldIsRefusedBeforeItsBitmapIsMade)
{
    Testing::CTempFolder folder;
    const std::string path = (folder / "huge.tif").string();
    for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
        SCOPED_TRACE(compression);
        Bytes bytes = TiffWithExif({kDateEntry});
        for (size_t at : {18u, 30u}) bytes[at] = 0x30, bytes[at + 1] = 0x75; // ImageWidth, ImageLength 30000
        bytes[54] = uint8_t(compression), bytes[55] = uint8_t(compression >> 8);
        WriteFileBytes(path, bytes);
        CBitmapFileInformation information;
        CError errors;
        ASSERT_TRUE(GetTiffLibrary()->GetFileInformation(path, information, errors));
        EXPECT_EQ(information.width, 30000);
        EXPECT_FALSE(GetTiffLibrary()->Load(path, {}, nullptr, information, nullptr, 0, errors));
        EXPECT_EQ(errors.GetErrorId(), kMessageImageDataMissing) << errors.GetErrorText();
    }
    EXPECT_EQ(GetTiffMaxCompressionRatio(COMPRESSION_CCITTFAX4), 0u); // no bound: passes
}

// Files the fuzzer found: their pictures load, their broken directories are warned of.
struct SFixtureCase {
    const char* file;
    const char* directory; // named by the warning
};

class TiffFuzzFindings : public BitmapTesting::CBitmapTest, public ::testing::WithParamInterface<SFixtureCase> {};

TEST_P(TiffFuzzFindings, LoadWithAWarningOfTheBrokenDirectory)
{
    const std::string path = (Testing::SourceFolder() / "engine/bitmapio/tiff/tests/data" / GetParam().file).string();
    CBitmapFileInformation information;
    CError errors;
    ASSERT_TRUE(GetTiffLibrary()->GetFileInformation(path, information, errors));
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_NE(std::string(errors.GetWarningText(0)).find(GetParam().directory), std::string::npos)
        << errors.GetWarningText(0);
    if (!manager) MakeManager(16);
    auto bitmap = GetTiffLibrary()->Load(path, {}, nullptr, information, manager, 0, errors);
    EXPECT_TRUE(bitmap) << errors.GetErrorText();
}

const SFixtureCase kFindings[] = {
    {"exif-bomb-64.tif", "EXIF"},
    {"tiff-exif-slow-fuzzed.tif", "GPS"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffFuzzFindings, ::testing::ValuesIn(kFindings), [](const auto& info) {
    return std::string(info.param.directory);
});

} // namespace
