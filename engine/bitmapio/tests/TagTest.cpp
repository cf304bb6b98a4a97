/*
 * Exercises CTag, a typed value under an id, and CTagKey, which turns an id into text.
 * CTag::Create picks the class from the type, the class rounds the bytes up to whole elements, and
 * GetText formats them, with the catalogue able to change how bytes are shown. Cases that spell
 * out multi-byte numbers as single bytes expect a little-endian machine.
 */
#include "engine/bitmapio/Tag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

constexpr uint32_t kUncatalogued = MakeTagId(kTagGroupExif, 0x7777);

// The default id has no catalogue entry, so the display text depends on the type alone unless a
// test passes another id.
CSmartPtr<CTag> Make(int32_t type, const std::vector<uint8_t>& bytes, uint32_t id = kUncatalogued)
{
    return CTag::Create(type, id, bytes.data(), bytes.size());
}

// Copies the numbers in the machine's own byte order, the order in which the tag reads them back,
// so the cases built with it hold on any machine.
template <class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> items)
{
    std::vector<uint8_t> bytes(items.size() * sizeof(T));
    std::memcpy(bytes.data(), std::data(items), bytes.size());
    return bytes;
}

} // namespace

TEST(Tag, CreateMakesTheClassOfTheLowFourBitsOrNothing)
{
    // Eight bytes divide evenly by the element sizes 1, 2, 4 and 8, so no padding is added and the
    // size stays 8 for each type.
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    // Bits above the lowest four are dropped: 0x703 makes the same class as 3, four 16-bit
    // elements.
    struct SCase {
        int32_t type;
        int32_t expectedType;
        size_t count;
    } cases[] = {
        {1, 1, 8}, {2, 2, 8}, {3, 3, 4}, {4, 4, 2}, {5, 5, 1}, {6, 6, 2}, {7, 7, 1},
        {0x102, 2, 8}, {0x703, 3, 4},
    };
    for (const SCase& c : cases) {
        const CSmartPtr<CTag> tag = Make(c.type, bytes);
        ASSERT_TRUE(tag) << c.type;
        EXPECT_EQ(tag->GetType(), c.expectedType) << c.type;
        EXPECT_EQ(tag->GetCount(), c.count) << c.type;
        EXPECT_EQ(tag->GetSize(), 8u) << c.type;
        EXPECT_EQ(tag->GetId(), kUncatalogued);
        EXPECT_EQ(std::memcmp(tag->GetData(), bytes.data(), 8), 0) << c.type;
    }
    // 0x100 is refused although it is not zero, because its low four bits are; 8 and 15 lie beyond
    // the last type, 7.
    for (const int32_t type : {0, 8, 15, 0x100})
        EXPECT_FALSE(Make(type, bytes)) << type;
}

TEST(Tag, ArraysRoundUpToWholeElementsWithZerosAndEmptyOnZeroBytes)
{
    // Three bytes fill one and a half elements; the count goes up to 2 and the missing high byte
    // is zero, so 0x56 reads as 0x0056.
    const CSmartPtr<CTag> shorts = Make(kTagTypeUnsignedShort, {0x34, 0x12, 0x56});
    ASSERT_EQ(shorts->GetCount(), 2u);
    EXPECT_EQ(shorts->GetSize(), 4u);
    const auto* items = static_cast<const uint16_t*>(shorts->GetData());
    EXPECT_EQ(items[0], 0x1234);
    EXPECT_EQ(items[1], 0x0056);

    // Five bytes grow to the 8 of one rational: numerator 1, and denominator 2 completed by three
    // zero bytes.
    const CSmartPtr<CTag> rational = Make(kTagTypeUnsignedRational, {1, 0, 0, 0, 2});
    ASSERT_EQ(rational->GetCount(), 1u);
    EXPECT_EQ(rational->GetText(), "1/2");

    shorts->SetData(nullptr, 0);
    EXPECT_EQ(shorts->GetCount(), 0u);
    EXPECT_EQ(shorts->GetSize(), 0u);
    EXPECT_TRUE(shorts->GetBytes().empty());
    EXPECT_EQ(shorts->GetText(), "");
}

TEST(Tag, TextKeepsItsBytesButShowsUpToTheTerminator)
{
    const char text[] = "Quilvant";
    // sizeof counts the terminator, so nine bytes are stored for eight letters, and GetText stops
    // before the zero.
    const CSmartPtr<CTag> tag = CTag::Create(kTagTypeString, kUncatalogued, text, sizeof text);
    EXPECT_EQ(tag->GetSize(), 9u);
    EXPECT_EQ(tag->GetCount(), 9u);
    EXPECT_EQ(tag->GetText(), "Quilvant");
    // These two bytes carry no terminator, so the text must end at the stored size.
    tag->SetData("ab", 2);
    EXPECT_EQ(tag->GetSize(), 2u);
    EXPECT_EQ(tag->GetText(), "ab");
}

TEST(Tag, DisplayTextsByClass)
{
    // Elements are joined by a comma and a space. Rationals are not reduced, so 28/10 stays as it
    // is. Without a catalogue entry each byte shows as hexadecimal with its character in brackets,
    // and a space or control character becomes a question mark.
    struct SCase {
        const char* what;
        int32_t type;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"16-bit", kTagTypeUnsignedShort, Bytes<uint16_t>({1, 65535}), "1, 65535"},
        {"unsigned 32-bit", kTagTypeUnsignedLong, Bytes<uint32_t>({4000000000u, 7}), "4000000000, 7"},
        {"signed 32-bit", kTagTypeSignedLong, Bytes<int32_t>({-5, 12}), "-5, 12"},
        {"unsigned rational", kTagTypeUnsignedRational, Bytes<uint32_t>({3000000000u, 1, 28, 10}),
         "3000000000/1, 28/10"},
        {"signed rational", kTagTypeSignedRational, Bytes<int32_t>({-1, 3}), "-1/3"},
        {"bytes", kTagTypeByte, {0x41, 0x20, 0x0A, 0x7E}, "41 (A), 20 (?), 0A (?), 7E (~)"},
        {"bytes above 127 as Latin-1", kTagTypeByte, {0xE9, 0xFF}, "E9 (\xC3\xA9), FF (\xC3\xBF)"},
        {"empty bytes", kTagTypeByte, {}, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Make(c.type, c.bytes)->GetText(), c.text) << c.what;
}

TEST(Tag, CatalogueChoosesTextOrHexadecimalForBytes)
{
    const std::vector<uint8_t> bytes{0x41, 0x0A, 0xFF};
    // This form puts a space after each item, the last one included, and shows bytes above 127 as
    // a question mark, where the plain form gives the Latin-1 character.
    EXPECT_EQ(Make(kTagTypeByte, bytes, kTagIccProfile)->GetText(), "41 A 0A ? FF ? ");
    // The limits of the visible range: 0x20 is replaced, 0x7F goes through as it is, and 0x80 is
    // replaced again.
    EXPECT_EQ(Make(kTagTypeByte, {0x20, 0x7F, 0x80}, kTagIccProfile)->GetText(), "20 ? 7F \x7F 80 ? ");
    EXPECT_EQ(Make(kTagTypeByte, {'0', '2', '2', '0'}, kTagExifVersion)->GetText(), "0220");
    EXPECT_EQ(Make(kTagTypeByte, {'<', 'x', '/', '>'}, kTagXmpPacket)->GetText(), "<x/>");
    // A catalogued id without either flag keeps the plain form.
    EXPECT_EQ(Make(kTagTypeByte, bytes, kTagIptcRecordVersion)->GetText(), "41 (A), 0A (?), FF (\xC3\xBF)");
}

TEST(Tag, KeyTextNamesGroupAndNumber)
{
    // The upper 16 bits hold the group and the lower 16 the number. IPTC splits the number again:
    // in 0x10219, 0x02 is the record and 0x19 is 25. Groups without a name appear as a number.
    struct SCase {
        uint32_t id;
        const char* text;
    } cases[] = {
        {306, "TIFF:306"},
        {0x10219, "IPTC:2:25"},
        {0x29000, "EXIF:36864"},
        {0x30002, "EXIF-GPS:2"},
        {MakeTagId(7, 1), "7:1"},
        {0xFFFFFFFF, "65535:65535"},
    };
    for (const SCase& c : cases) EXPECT_EQ(CTagKey(c.id).GetText(), c.text);
}

TEST(Tag, DisplayNameComesFromTheLanguageForCataloguedIdsOnly)
{
    // The tags are empty because the name is looked up by id; the uncatalogued id gives an empty
    // string.
    EXPECT_EQ(Make(kTagTypeString, {}, kTagSoftware)->GetDisplayName(), "Software");
    EXPECT_EQ(Make(kTagTypeString, {}, MakeIptcTagId(2, 25))->GetDisplayName(), "Keywords");
    EXPECT_EQ(Make(kTagTypeUnsignedShort, {}, kTagExifColorSpace)->GetDisplayName(), "Colour space");
    EXPECT_EQ(Make(kTagTypeString, {}, kUncatalogued)->GetDisplayName(), "");
}
