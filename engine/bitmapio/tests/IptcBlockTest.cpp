/*
 * Tests both directions between a tag map and an IPTC block. Building writes each value as a
 * dataset: the marker 0x1C, record number, dataset number, two length bytes with the high one
 * first, then the value. Parsing reads datasets back into a map and returns false when one is cut
 * short, while keeping those that came before it. Dump turns a map into strings so that order and
 * repeated values can be compared at once.
 */
#include "engine/bitmapio/IptcBlock.h"

#include "engine/bitmapio/TagMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

constexpr uint32_t kKeywords = MakeIptcTagId(2, 25);
constexpr uint32_t kObjectName = MakeIptcTagId(2, 5);
constexpr uint32_t kCharacterSet = MakeIptcTagId(1, 90); // not catalogued

std::vector<uint8_t> B(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

std::string Text(const CTag* tag)
{
    const auto bytes = tag->GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Every value of the map as "KEY=bytes", in map order.
std::vector<std::string> Dump(const CTagMap& map)
{
    std::vector<std::string> out;
    for (const auto& [id, values] : map)
        for (const CSmartPtr<CTag>& tag : values) out.push_back(CTagKey(id).GetText() + "=" + Text(tag));
    return out;
}

// Parses a copy that ends exactly where the bytes end, so that a read past them is caught.
bool Parse(const std::vector<uint8_t>& bytes, CTagMap& map)
{
    // An empty input gives a zero-length array, which is allowed, so the empty cases take this
    // path too.
    const auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return ParseIptcRecords({copy.get(), bytes.size()}, map);
}

// The tags are set out of id order and the keyword twice, so the tests can see that datasets are
// sorted by id while the values of one id keep the order in which they were added.
CTagMap SampleMap()
{
    CTagMap map;
    map.SetStringTag(kKeywords, "sea");
    map.SetStringTag(kObjectName, "Pier");
    map.SetStringTag(kKeywords, "harbour");
    map.SetTag(kCharacterSet, "\x1B%G", 3, kTagTypeByte);
    map.SetStringTag(kTagSoftware, "Quilvant"); // not IPTC: left out of the block
    return map;
}

} // namespace

TEST(IptcBlock, BuildsDatasetsInIdOrderAndPads)
{
    const CTagMap map = SampleMap();
    // The explicit lengths are needed because the bytes contain zeros, which would end a plain
    // literal. Each is 5 header bytes plus the value: 8, 9, 8 and 12, together 37.
    const std::string datasets = std::string("\x1C\x01\x5A\x00\x03\x1B%G", 8) + std::string("\x1C\x02\x05\x00\x04Pier", 9) +
                                 std::string("\x1C\x02\x19\x00\x03sea", 8) + std::string("\x1C\x02\x19\x00\x07harbour", 12);
    // The block is filled with zeros up to a multiple of the padding: 37 bytes become 40 for 4 and
    // 64 for 64, while 0 and 1 add nothing.
    struct SCase {
        size_t padding;
        size_t zeros;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {37, 0}, {64, 27}};
    for (const SCase& c : cases) {
        // Starts with old content to show that building replaces the block instead of appending to
        // it.
        std::vector<uint8_t> block{9, 9};
        ASSERT_TRUE(BuildIptcBlock(map, block, c.padding));
        EXPECT_EQ(block, B(datasets + std::string(c.zeros, '\0'))) << c.padding;
    }

    std::vector<uint8_t> block{9};
    EXPECT_TRUE(BuildIptcBlock(CTagMap(), block, 4));
    // Padding adds nothing to a block without datasets.
    EXPECT_TRUE(block.empty());
}

TEST(IptcBlock, RoundTripThroughPaddingKeepsEveryValueInOrder)
{
    const CTagMap map = SampleMap();
    std::vector<uint8_t> block;
    ASSERT_TRUE(BuildIptcBlock(map, block, 4));
    ASSERT_EQ(block.size() % 4, 0u);

    CTagMap parsed;
    EXPECT_TRUE(Parse(block, parsed));
    EXPECT_EQ(Dump(parsed), (std::vector<std::string>{"IPTC:1:90=\x1B%G", "IPTC:2:5=Pier", "IPTC:2:25=sea",
                                                      "IPTC:2:25=harbour"}));
    EXPECT_EQ(parsed.GetTag(kKeywords)->GetType(), kTagTypeString);
    // The type is not stored in the block. A tag that is not catalogued comes back as plain bytes,
    // a keyword as a string.
    EXPECT_EQ(parsed.GetTag(kCharacterSet)->GetType(), kTagTypeByte);
}

TEST(IptcBlock, ValuesBeyondTwoLengthBytesAreRefused)
{
    // 0xFFFF is the largest size two length bytes can express; 0x10000 is the first that needs a
    // third.
    for (const size_t size : {size_t(0xFFFF), size_t(0x10000)}) {
        CTagMap map;
        map.SetStringTag(kKeywords, "sea");
        const std::string value(size, 'v');
        map.SetTag(kCharacterSet, value.data(), value.size(), kTagTypeByte);

        std::vector<uint8_t> block{1, 2, 3};
        const bool fits = size <= kIptcMaxValueSize;
        EXPECT_EQ(BuildIptcBlock(map, block, 4), fits) << size;
        // After a refusal the map reports no IPTC group at all, although the short keyword was set
        // as well, so a caller must not count on those tags afterwards.
        EXPECT_EQ(map.HasGroup(kTagGroupIptc), fits) << size;
        if (!fits) {
            EXPECT_TRUE(block.empty());
            continue;
        }
        // The character set has the lowest id and so comes first, which puts its length at bytes 3
        // and 4.
        EXPECT_EQ(block[3], 0xFF);
        EXPECT_EQ(block[4], 0xFF);
        CTagMap parsed;
        EXPECT_TRUE(Parse(block, parsed));
        ASSERT_NE(parsed.GetTag(kCharacterSet), nullptr);
        EXPECT_EQ(parsed.GetTag(kCharacterSet)->GetSize(), size);
        EXPECT_EQ(Text(parsed.GetTag(kKeywords)), "sea");
    }
}

// A byte other than the marker ends the block normally, so padding and junk still count as
// complete; only a dataset that has begun and lacks bytes gives false. A second 2:5 replaces the
// first, whereas repeated keywords are all kept.
TEST(IptcBlock, MalformedBlocksStopWithinTheirBytes)
{
    struct SCase {
        const char* what;
        std::string bytes;
        bool complete;
        std::vector<std::string> kept;
    } cases[] = {
        {"empty", "", true, {}},
        {"padding only", std::string(4, '\0'), true, {}},
        {"another byte first", std::string("\x1D\x02\x19\x00\x01x", 6), true, {}},
        {"a lone marker", "\x1C", false, {}},
        {"a header cut short", std::string("\x1C\x02\x19\x00", 4), false, {}},
        {"a size past the end", std::string("\x1C\x02\x19\xFF\xFFsea", 8), false, {}},
        {"a size one past the end", std::string("\x1C\x02\x19\x00\x04sea", 8), false, {}},
        {"an empty dataset", std::string("\x1C\x02\x19\x00\x00", 5), true, {"IPTC:2:25="}},
        {"a dataset then junk", std::string("\x1C\x02\x19\x00\x01x\x07\x1C\x02\x19\x00\x01y", 13), true,
         {"IPTC:2:25=x"}},
        {"a dataset then a cut one", std::string("\x1C\x02\x19\x00\x01x\x1C\x02\x05\x00\x09Pier", 15), false,
         {"IPTC:2:25=x"}},
        {"a repeated single value", std::string("\x1C\x02\x05\x00\x01x\x1C\x02\x05\x00\x01y", 12), true,
         {"IPTC:2:5=y"}},
        {"any record and dataset", std::string("\x1C\xFF\xFF\x00\x01z", 6), true, {"IPTC:255:255=z"}},
    };
    for (const SCase& c : cases) {
        CTagMap map;
        EXPECT_EQ(Parse(B(c.bytes), map), c.complete) << c.what;
        EXPECT_EQ(Dump(map), c.kept) << c.what;
    }
}

// Every cut of a real block: the datasets wholly before the cut are kept, a cut inside a dataset
// reports the block incomplete, and nothing is read past the cut.
TEST(IptcBlock, EveryCutPointKeepsTheWholeDatasetsBeforeIt)
{
    std::vector<uint8_t> block;
    ASSERT_TRUE(BuildIptcBlock(SampleMap(), block, 4));
    const std::vector<std::string> all = {"IPTC:1:90=\x1B%G", "IPTC:2:5=Pier", "IPTC:2:25=sea", "IPTC:2:25=harbour"};
    const size_t ends[] = {8, 17, 25, 37}; // where each dataset ends; then 3 bytes of padding
    ASSERT_EQ(block.size(), 40u);

    for (size_t cut = 0; cut <= block.size(); ++cut) {
        // Counts the datasets that end at or before the cut: a cut at 20 gives 2, since 8 and 17
        // fit and 25 does not.
        size_t whole = 0;
        while (whole < std::size(ends) && ends[whole] <= cut) ++whole;
        // A cut at 17 is complete, while one at 18 leaves a lone marker and is not. From 37 on
        // only padding is cut, so the result stays true. The test for whole > 0 keeps the index
        // from going below zero.
        const bool atBoundary = cut == 0 || cut >= ends[std::size(ends) - 1] || (whole > 0 && ends[whole - 1] == cut);

        CTagMap map;
        EXPECT_EQ(Parse({block.begin(), block.begin() + std::ptrdiff_t(cut)}, map), atBoundary) << cut;
        EXPECT_EQ(Dump(map), std::vector<std::string>(all.begin(), all.begin() + std::ptrdiff_t(whole))) << cut;
    }
}
