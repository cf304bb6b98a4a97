/*
 * Tests the EXIF and IPTC block code by building blocks, parsing them back and comparing, and by
 * feeding it blocks made by hand or cut short. Entry and Words make the values, which are held as
 * raw bytes in machine order.
 */
#include "platform/rasterfiles/ExifBlock.h"
#include "platform/rasterfiles/PhotoshopIptc.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Platform;

namespace {

using Bytes = std::vector<uint8_t>;

SExifEntry Entry(EExifDirectory directory, uint16_t tag, uint16_t type, const Bytes& value)
{
    // The count is in units of the type, not bytes: the 24 bytes of three rationals, at 8 bytes
    // each, give 3.
    return {directory, tag, type, uint32_t(value.size() / GetExifTypeSize(type)), value};
}

Bytes Words(std::initializer_list<uint32_t> values)
{
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

TEST(ExifBlock, EntriesOfTheThreeDirectoriesRoundTrip)
{
    // Holds values of up to 4 bytes, which EXIF keeps inside the entry, and longer ones, which it
    // stores elsewhere and points to. Main and Exif entries are given out of tag order on purpose.
    const std::vector<SExifEntry> entries = {
        Entry(EExifDirectory::Main, 305, kExifAscii, {'q', 'v', 0}),
        Entry(EExifDirectory::Main, 270, kExifAscii, Bytes(40, 'd')),
        Entry(EExifDirectory::Exif, 0x9000, kExifUndefined, {'0', '2', '3', '0'}),
        Entry(EExifDirectory::Exif, 0x829A, kExifRational, Words({1, 250})),
        Entry(EExifDirectory::Gps, 0x0000, kExifByte, {2, 3, 0, 0}),
        Entry(EExifDirectory::Gps, 0x0002, kExifRational, Words({47, 1, 30, 1, 0, 1})),
    };
    const Bytes block = BuildExifBlock(entries);
    std::vector<SExifEntry> parsed;
    ASSERT_TRUE(ParseExifBlock(block, parsed));
    ASSERT_EQ(parsed.size(), entries.size());
    // Each directory comes back in tag order.
    const size_t order[] = {1, 0, 3, 2, 4, 5};
    // Tag 270 (input 1) comes before 305 (input 0), and 0x829A (input 3) before 0x9000 (input 2).
    for (size_t i = 0; i < parsed.size(); ++i) {
        const SExifEntry& want = entries[order[i]];
        EXPECT_EQ(parsed[i].directory, want.directory);
        EXPECT_EQ(parsed[i].tag, want.tag);
        EXPECT_EQ(parsed[i].type, want.type);
        EXPECT_EQ(parsed[i].value, want.value);
    }
}

TEST(ExifBlock, BigEndianValuesComeInMachineOrder)
{
    // MM, one main entry: tag 0x0112 SHORT 1 value 6; one LONG pointing outside: dropped.
    const Bytes block = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0,
                         0x01, 0x0E, 0, 2, 0, 0, 0, 50, 0, 0, 0x10, 0, 0, 0, 0, 0};
    std::vector<SExifEntry> parsed;
    ASSERT_TRUE(ParseExifBlock(block, parsed));
    // The entry pointing outside is lost on its own; the parse still succeeds and keeps the other.
    ASSERT_EQ(parsed.size(), 1u);
    uint16_t value;
    std::memcpy(&value, parsed[0].value.data(), 2);
    EXPECT_EQ(value, 6);
}

TEST(ExifBlock, CutBlocksNeverReadOutside)
{
    const Bytes block = BuildExifBlock(std::vector<SExifEntry>{
        Entry(EExifDirectory::Main, 270, kExifAscii, Bytes(40, 'd')),
        Entry(EExifDirectory::Gps, 2, kExifRational, Words({1, 2, 3, 4, 5, 6}))});
    // The parser's result is ignored, as a cut block may parse or not. What must hold is that each
    // entry it does give has its whole value.
    for (size_t length = 0; length < block.size(); ++length) {
        const Bytes cut(block.begin(), block.begin() + ptrdiff_t(length));
        std::vector<SExifEntry> parsed;
        ParseExifBlock(cut, parsed);
        for (const SExifEntry& e : parsed) EXPECT_EQ(e.value.size(), e.count * GetExifTypeSize(e.type));
    }
}

TEST(PhotoshopIptc, TheIptcResourceRoundTripsAndCutsFail)
{
    // Two IPTC datasets of 7 and 8 bytes, 15 in all. The odd length matters, because Photoshop
    // resources are padded to an even one.
    const Bytes iptc = {0x1C, 2, 0, 0, 2, 0, 4, 0x1C, 2, 25, 0, 3, 'a', 'b', 'c'};
    const Bytes app13 = BuildIptcResource(iptc);
    Bytes back;
    ASSERT_TRUE(ExtractIptcResource(app13, back));
    EXPECT_EQ(back, iptc);
    // Stops short of the cut that loses only the last byte, which is padding here and not IPTC
    // data.
    for (size_t length = 0; length + 1 < app13.size(); ++length) {
        Bytes out;
        EXPECT_FALSE(ExtractIptcResource(std::span(app13.data(), length), out)) << length;
    }
}

} // namespace

namespace {

// 1000 entries whose 1000-byte values all lie at the same place: a small block that would
// otherwise be copied a thousand times.
TEST(ExifBlock, ValuesTogetherTakeNoMoreThanTheBlock)
{
    // Offsets count from after this 6-byte identifier, so the 8 in the header means byte 14 of the
    // block.
    Bytes block(kExifIdentifier, kExifIdentifier + 6);
    const Bytes header = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xE8, 0x03}; // directory at 8 with 1000 entries
    block.insert(block.end(), header.begin(), header.end());
    for (int i = 0; i < 1000; ++i) {
        const Bytes entry = {0x0E, 0x01, kExifUndefined, 0, 0xE8, 0x03, 0, 0, 8, 0, 0, 0}; // 270, 1000 bytes at 8
        block.insert(block.end(), entry.begin(), entry.end());
    }
    // The four zero bytes end the directory: no other follows.
    block.resize(block.size() + 4, 0);
    std::vector<SExifEntry> parsed;
    ASSERT_TRUE(ParseExifBlock(block, parsed));
    size_t kept = 0;
    for (const SExifEntry& entry : parsed) kept += entry.value.size();
    EXPECT_FALSE(parsed.empty());
    // The block is 6 + 10 + 12000 + 4 = 12020 bytes, while copying each value would take
    // 1,000,000. At most 12 whole values fit the bound.
    EXPECT_LE(kept, block.size());
}

} // namespace
