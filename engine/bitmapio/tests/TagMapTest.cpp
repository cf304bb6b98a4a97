/*
 * Exercises CTagMap, which keeps one or more CTag values under each id and consults the catalogue
 * for an id's type, length limit and repeatability. The tests store values through SetTag,
 * SetStringTag and AddTag and read them back as strings, then cover copying, range extraction and
 * erasing. The last two deal with saving: ShouldWriteTag decides which tags go into a file, and
 * PrepareExifForSave completes the EXIF and IPTC entries beforehand. Several cases pass type 0 for
 * a catalogued id, which works because the catalogue supplies the type.
 */
#include "engine/bitmapio/TagMap.h"

#include "testing/IccProfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

// An id without a catalogue entry: values stored under it follow the type and flags of the call
// alone, with no length limit.
constexpr uint32_t kUncatalogued = MakeTagId(kTagGroupExif, 0x7777);
constexpr uint32_t kArtist = 315;
constexpr uint32_t kKeywords = MakeIptcTagId(2, 25);
constexpr uint32_t kObjectName = MakeIptcTagId(2, 5);
constexpr uint32_t kCaption = MakeIptcTagId(2, 120);
constexpr uint32_t kExifFNumber = MakeTagId(kTagGroupExif, 0x829D);
constexpr uint32_t kGpsLatitude = MakeTagId(kTagGroupGps, 2);

std::string Text(const CTag* tag)
{
    const auto bytes = tag->GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Values come back in the order they were stored, so a comparison checks both the number of values
// and that new ones go to the end. An id with no values gives an empty list.
std::vector<std::string> Texts(const CTagMap& map, uint32_t id)
{
    std::vector<std::string> texts;
    for (const CSmartPtr<CTag>& tag : map.GetTags(id)) texts.push_back(Text(tag));
    return texts;
}

// The length comes from the string object, not from a terminator, so values with zero bytes
// inside, such as rationals, are stored whole.
void SetBytes(CTagMap& map, uint32_t id, const std::string& bytes, int32_t type)
{
    map.SetTag(id, bytes.data(), bytes.size(), type);
}

// Gives 0 when the tag is absent and also when it is not a single 16-bit value; the type and count
// are checked first because the data is then read as uint16_t.
uint16_t ColorSpace(const CTagMap& map)
{
    const CTag* tag = map.GetTag(kTagExifColorSpace);
    return tag && tag->GetType() == kTagTypeUnsignedShort && tag->GetCount() == 1
               ? *static_cast<const uint16_t*>(tag->GetData())
               : 0;
}

} // namespace

TEST(TagMap, SetTagReplacesAppendsAndCutsByTheCatalogue)
{
    struct SStore {
        std::string bytes;
        int32_t type;
    };
    // The stores of a case go into a fresh map in order, and expected lists the values left under
    // the id. Type 0x102 is the byte type 2 with the repeatable flag 0x100 added; the flag steers
    // the store but does not show in GetType. For the catalogued caption the same 0x102 is
    // overruled by the catalogue's string type.
    struct SCase {
        const char* what;
        uint32_t id;
        std::vector<SStore> stores;
        std::vector<std::string> expected;
        int32_t expectedType;
    } cases[] = {
        {"DateTime keeps 20 characters", kTagDateTime, {{"2024:01:02 03:04:05 and then more", 1}},
         {"2024:01:02 03:04:05 "}, kTagTypeString},
        {"a second keyword is appended", kKeywords, {{"sea", 1}, {"harbour", 1}}, {"sea", "harbour"}, kTagTypeString},
        {"a second object name replaces the first", kObjectName, {{"Pier", 1}, {"Lighthouse", 1}}, {"Lighthouse"},
         kTagTypeString},
        {"a catalogued id takes the catalogue's type", kTagSoftware, {{"Quilvant", kTagTypeUnsignedLong}},
         {"Quilvant"}, kTagTypeString},
        {"a caption is cut to 2000 characters", kCaption, {{std::string(2500, 'c'), 0x102}},
         {std::string(2000, 'c')}, kTagTypeString},
        {"an uncatalogued id is not cut", kUncatalogued, {{std::string(70000, 'u'), kTagTypeByte}},
         {std::string(70000, 'u')}, kTagTypeByte},
        {"an uncatalogued id replaces without the repeatable flag", kUncatalogued,
         {{"one", kTagTypeByte}, {"two", kTagTypeByte}}, {"two"}, kTagTypeByte},
        {"an uncatalogued id appends with the repeatable flag", kUncatalogued,
         {{"one", 0x102}, {"two", 0x102}}, {"one", "two"}, kTagTypeByte},
        {"three bytes as 16-bit give two elements", kUncatalogued, {{"\x01\x02\x03", kTagTypeUnsignedShort}},
         {std::string("\x01\x02\x03\x00", 4)}, kTagTypeUnsignedShort},
        {"a type outside 1 to 7 stores nothing", kUncatalogued, {{"x", 0}, {"y", 9}}, {}, 0},
    };
    for (const SCase& c : cases) {
        CTagMap map;
        for (const SStore& s : c.stores) SetBytes(map, c.id, s.bytes, s.type);
        EXPECT_EQ(Texts(map, c.id), c.expected) << c.what;
        // A refused store leaves no tag, so GetTag would have nothing to ask for a type.
        if (!c.expected.empty()) {
            EXPECT_EQ(map.GetTag(c.id)->GetType(), c.expectedType) << c.what;
        }
    }
}

TEST(TagMap, StoringIntoAValueKeepsItsClass)
{
    CTagMap map;
    // AddTag takes the finished tag as it is, which puts a byte value under an id the catalogue
    // lists as a string. The later string store fills that existing object, so its byte type
    // outlasts the new text.
    map.AddTag(CTag::Create(kTagTypeByte, kTagSoftware, "ab", 2));
    EXPECT_TRUE(map.SetStringTag(kTagSoftware, "Quilvant"));
    ASSERT_EQ(map.GetTags(kTagSoftware).size(), 1u);
    EXPECT_EQ(map.GetTag(kTagSoftware)->GetType(), kTagTypeByte);
    EXPECT_EQ(Text(map.GetTag(kTagSoftware)), "Quilvant");
}

TEST(TagMap, AddTagReplacesOnlyCataloguedSingleValues)
{
    CTagMap map;
    // Two rounds show the difference per id: the object name is catalogued as a single value, so
    // "two" replaces "one", while keywords are repeatable and collect both. The uncatalogued id
    // collects both as well, unlike SetTag, which replaces there unless the repeatable flag is
    // given.
    for (const char* text : {"one", "two"}) {
        map.AddTag(CTag::Create(kTagTypeString, kUncatalogued, text, std::strlen(text)));
        map.AddTag(CTag::Create(kTagTypeString, kKeywords, text, std::strlen(text)));
        map.AddTag(CTag::Create(kTagTypeString, kObjectName, text, std::strlen(text)));
    }
    // A null tag is ignored: the lists checked below hold just the values from the loop.
    map.AddTag(nullptr);
    EXPECT_EQ(Texts(map, kUncatalogued), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Texts(map, kKeywords), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Texts(map, kObjectName), (std::vector<std::string>{"two"}));
}

TEST(TagMap, ACopySharesValuesUntilOneSideStores)
{
    CTagMap original;
    original.SetStringTag(kTagSoftware, "Scanner 2.1");
    original.SetStringTag(kKeywords, "sea");
    // A further reference to the same value, taken before the copy. It shows that a store in the
    // copy makes a new value instead of changing the shared one in place.
    const CSmartPtr<CTag> held = original.GetTag(kTagSoftware);

    CTagMap copy = original;
    // Comparing pointers, not texts, proves that copying the map did not duplicate its values.
    EXPECT_EQ(copy.GetTag(kKeywords), original.GetTag(kKeywords));
    copy.SetStringTag(kTagSoftware, "Quilvant");
    // Keywords are repeatable, so this appends; the copy ends with two values while the original's
    // list keeps its one.
    copy.SetStringTag(kKeywords, "harbour");

    EXPECT_EQ(Text(copy.GetTag(kTagSoftware)), "Quilvant");
    EXPECT_EQ(Text(original.GetTag(kTagSoftware)), "Scanner 2.1");
    EXPECT_EQ(Text(held), "Scanner 2.1");
    EXPECT_EQ(Texts(copy, kKeywords), (std::vector<std::string>{"sea", "harbour"}));
    EXPECT_EQ(Texts(original, kKeywords), (std::vector<std::string>{"sea"}));
}

TEST(TagMap, EraseExtractRangeAndGroups)
{
    CTagMap map;
    map.SetStringTag(kTagSoftware, "Quilvant");
    map.SetStringTag(kKeywords, "sea");
    map.SetStringTag(kKeywords, "harbour");
    // Two little-endian 32-bit numbers, 28 and 10, make up the rational 28/10.
    SetBytes(map, kExifFNumber, std::string("\x1C\0\0\0\x0A\0\0\0", 8), 0);
    // Group 9 lies outside the catalogue's groups 0 to 3; HasGroup must still find it, since it
    // goes by the ids stored.
    SetBytes(map, MakeTagId(9, 1), "x", kTagTypeByte);

    const CTagMap exif = map.ExtractRange(MakeTagId(kTagGroupExif, 0), MakeTagId(kTagGroupExif, 0xFFFF));
    ASSERT_EQ(exif.GetEntries().size(), 1u);
    // The extracted map shares the value with its source, as a copied map does.
    EXPECT_EQ(exif.GetTag(kExifFNumber), map.GetTag(kExifFNumber));
    // Both bounds are inclusive: a range from an id to itself still finds that id, with both of
    // its values.
    EXPECT_EQ(map.ExtractRange(kKeywords, kKeywords).GetTags(kKeywords).size(), 2u);
    // The bounds are reversed here, as IPTC ids are larger than TIFF ids, and the result is an
    // empty map.
    EXPECT_TRUE(map.ExtractRange(kKeywords, kTagSoftware).IsEmpty());

    for (const uint16_t group : {kTagGroupTiff, kTagGroupIptc, kTagGroupExif, uint16_t(9)})
        EXPECT_TRUE(map.HasGroup(group)) << group;
    EXPECT_FALSE(map.HasGroup(kTagGroupGps));
    EXPECT_FALSE(map.HasGroup(10));

    // One call removes both keywords, so the second finds nothing and returns false.
    EXPECT_TRUE(map.Erase(kKeywords));
    EXPECT_FALSE(map.Erase(kKeywords));
    EXPECT_FALSE(map.HasGroup(kTagGroupIptc));
    EXPECT_EQ(map.GetTag(kKeywords), nullptr);
    EXPECT_TRUE(map.GetTags(kKeywords).empty());
}

TEST(TagMap, DateTimeIsStoredAsLocalTime)
{
    // Local time depends on the zone of the machine, so it is fixed to UTC, and tzset makes the C
    // library take it up before the conversion.
    setenv("TZ", "UTC", 1);
    tzset();
    CTagMap map;
    // 1970 has 365 days, so 366 whole days lead to 2 January 1971; the remaining 3661 seconds are
    // 1 hour, 1 minute and 1 second.
    EXPECT_TRUE(map.SetDateTimeTag(kTagDateTime, std::time_t(86400 * 366 + 3661)));
    EXPECT_EQ(Text(map.GetTag(kTagDateTime)), "1971:01:02 01:01:01");
    EXPECT_TRUE(map.SetDateTimeTagToNow(MakeTagId(kTagGroupExif, 0x9003)));
    // The current time cannot be predicted, so the length is checked instead: 19 characters for
    // date and time, with no terminator stored.
    EXPECT_EQ(map.GetTag(MakeTagId(kTagGroupExif, 0x9003))->GetSize(), 19u);
}

TEST(TagMap, ShouldWriteTagKeepsTheFewTagsEveryFileGets)
{
    CTagMap withProfile;
    // Three bytes that form no real profile are enough, because ShouldWriteTag depends on the tag
    // being present and not on its content.
    SetBytes(withProfile, kTagIccProfile, "icc", kTagTypeByte);
    const CTagMap without;
    struct SCase {
        uint32_t id;
        int32_t allMetadata;
        bool exifJpeg;
        bool profile;
        bool expected;
    } cases[] = {
        {kArtist, 1, false, false, true},
        {kArtist, 0, true, true, false},
        {kTagSoftware, 0, false, false, true},
        {kTagDateTime, 0, false, false, true},
        {kTagCopyright, 0, false, false, true},
        {kTagIccProfile, 0, false, false, true},
        {kTagExifVersion, 0, false, true, false},
        {kTagExifVersion, 0, true, false, true},
        {kTagExifColorSpace, 0, true, false, false},
        {kTagExifColorSpace, 0, true, true, true},
        {kTagExifColorSpace, 0, false, true, false},
        {kKeywords, 0, true, true, false},
    };
    for (const SCase& c : cases) {
        // The tag is made apart from the map: the decision uses its id, and the map is asked just
        // for the profile.
        const CSmartPtr<CTag> tag = CTag::Create(kTagTypeByte, c.id, "x", 1);
        const CTagMap& map = c.profile ? withProfile : without;
        EXPECT_EQ(map.ShouldWriteTag(tag, c.allMetadata, c.exifJpeg), c.expected)
            << CTagKey(c.id).GetText() << " all " << c.allMetadata << " jpeg " << c.exifJpeg << " icc " << c.profile;
    }
    // A null tag is refused even when the other two arguments would let everything through.
    EXPECT_FALSE(withProfile.ShouldWriteTag(nullptr, 1, true));
}

TEST(TagMap, PrepareExifForSaveCompletesExifAndIptc)
{
    const std::vector<uint8_t> srgb = Testing::MakeIccProfile("sRGB IEC61966-2.1");
    const std::vector<uint8_t> monitor = Testing::MakeIccProfile("Studio Monitor");
    // Bit flags that are combined to describe what the map holds before the call.
    enum EContent { kExif = 1, kGps = 2, kIptc = 4, kTiff = 8, kSrgb = 16, kMonitor = 32, kOldVersion = 64,
                    kSRgbSpace = 128, kRecord3 = 256 };
    // Version "0220" is added when EXIF or GPS tags exist and no version does. The colour space
    // becomes 0xFFFF for grey (8) and palette (4) pictures and for a profile other than sRGB; for
    // colour (16) with sRGB or no profile none is added, and with sRGB an existing one stays. IPTC
    // tags gain record version 4 unless they have one.
    struct SCase {
        const char* what;
        int content;
        int32_t colorType;
        const char* exifVersion; // null: absent
        uint16_t colorSpace;     // 0: absent
        const char* record;      // IPTC 2:0; null: absent
    } cases[] = {
        {"nothing stays nothing", 0, 8, nullptr, 0, nullptr},
        {"TIFF and IPTC gain no EXIF", kTiff | kIptc, 8, nullptr, 0, "\x00\x04"},
        {"colour without a profile", kExif, 16, "0220", 0, nullptr},
        {"colour with sRGB", kExif | kSrgb, 16, "0220", 0, nullptr},
        {"grey with sRGB", kExif | kSrgb, 8, "0220", 0xFFFF, nullptr},
        {"colour with another profile", kExif | kMonitor, 16, "0220", 0xFFFF, nullptr},
        {"palette without a profile", kGps, 4, "0220", 0xFFFF, nullptr},
        {"GPS alone gains the version", kGps | kSrgb, 16, "0220", 0, nullptr},
        {"a version is kept", kExif | kOldVersion, 16, "0210", 0, nullptr},
        {"a colour space is overwritten", kExif | kSRgbSpace, 8, "0220", 0xFFFF, nullptr},
        {"a colour space is kept for sRGB colour", kExif | kSRgbSpace | kSrgb, 16, "0220", 1, nullptr},
        {"a record version is kept", kIptc | kRecord3, 16, nullptr, 0, "\x00\x03"},
    };
    for (const SCase& c : cases) {
        CTagMap map;
        if (c.content & kExif) SetBytes(map, kExifFNumber, std::string("\x1C\0\0\0\x0A\0\0\0", 8), 0);
        // Three rationals of 8 bytes each, the full count the catalogue allows for a latitude.
        if (c.content & kGps) SetBytes(map, kGpsLatitude, std::string(24, '\0'), 0);
        if (c.content & kIptc) map.SetStringTag(kKeywords, "sea");
        if (c.content & kTiff) map.SetStringTag(kArtist, "Ann");
        if (c.content & kSrgb) map.SetTag(kTagIccProfile, srgb.data(), srgb.size(), 0);
        if (c.content & kMonitor) map.SetTag(kTagIccProfile, monitor.data(), monitor.size(), 0);
        if (c.content & kOldVersion) SetBytes(map, kTagExifVersion, "0210", 0);
        // Little-endian 1, the value that ColorSpace must return when the entry is kept.
        if (c.content & kSRgbSpace) SetBytes(map, kTagExifColorSpace, std::string("\x01\x00", 2), 0);
        if (c.content & kRecord3) SetBytes(map, kTagIptcRecordVersion, std::string("\x00\x03", 2), 0);

        map.PrepareExifForSave(c.colorType);

        const CTag* version = map.GetTag(kTagExifVersion);
        // Presence is compared first and the content afterwards under a guard, so a missing tag is
        // reported as a failure instead of being dereferenced.
        EXPECT_EQ(version != nullptr, c.exifVersion != nullptr) << c.what;
        if (version && c.exifVersion) {
            EXPECT_EQ(Text(version), c.exifVersion) << c.what;
            EXPECT_EQ(version->GetType(), kTagTypeByte) << c.what;
        }
        EXPECT_EQ(ColorSpace(map), c.colorSpace) << c.what;
        const CTag* record = map.GetTag(kTagIptcRecordVersion);
        EXPECT_EQ(record != nullptr, c.record != nullptr) << c.what;
        if (record && c.record) {
            // The expected record version begins with a zero byte, so the length 2 is given; built
            // as a C string it would be empty.
            EXPECT_EQ(Text(record), std::string(c.record, 2)) << c.what;
        }
    }
}
