/*
 * Checks the tag catalogue in three ways: the entries it holds per group, the rules by which an
 * added entry's counts are normalised, and the sharing of one instance between threads. The first
 * and last tests read the shared catalogue through EnsureTagCatalogue and FindTagDescription. The
 * second fills local CTagCatalogue objects through AddTagDescription, so its made-up id 9 does not
 * reach the shared one.
 */
#include "engine/bitmapio/TagCatalogue.h"

#include "engine/bitmapio/Tag.h"
#include "engine/foundation/Messages.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

TEST(TagCatalogue, HoldsTheKnownTagsOfEachGroupWithTheirNames)
{
    // The group number taken from each id is the index here, so the range assertion in the loop
    // must come before the increment.
    std::array<int, 4> perGroup{};
    for (const auto& [id, entry] : EnsureTagCatalogue()) {
        const uint16_t group = CTagKey(id).GetGroup();
        ASSERT_LT(group, 4u) << id;
        ++perGroup[group];
        std::string name;
        EXPECT_TRUE(LoadMessage(name, entry.messageId)) << CTagKey(id).GetText();
        EXPECT_FALSE(name.empty()) << CTagKey(id).GetText();
        EXPECT_NE(GetTagElementSize(entry.type), 0u) << CTagKey(id).GetText();
    }
    // The order is that of the group numbers 0 to 3, 153 entries together. Adding or removing a
    // catalogue entry changes one of these totals.
    EXPECT_EQ(perGroup, (std::array<int, 4>{12, 46, 64, 31}));

    const CTagDescription* keywords = FindTagDescription(MakeIptcTagId(2, 25));
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(keywords->type, kTagTypeString | kTagRepeatable);
    EXPECT_EQ(keywords->maxCount, 64);
    const CTagDescription* latitude = FindTagDescription(MakeTagId(kTagGroupGps, 2));
    ASSERT_NE(latitude, nullptr);
    EXPECT_EQ(latitude->type, kTagTypeUnsignedRational);
    EXPECT_EQ(latitude->maxCount, 3);
    EXPECT_EQ(FindTagDescription(MakeTagId(kTagGroupExif, 0x7777)), nullptr);
}

TEST(TagCatalogue, AddingNormalisesTheCountsAndReplacesAnEntry)
{
    // A minimum of 0 becomes 1. A maximum of 0 becomes -1 for strings and for bytes shown as text;
    // for numbers it becomes 1, unless a minimum was given: 2 and 0 turn into 2 and -1.
    struct SCase {
        int32_t type;
        int32_t min;
        int32_t max;
        int32_t expectedMin;
        int32_t expectedMax;
    } cases[] = {
        {kTagTypeString, 0, 0, 1, -1},
        {kTagTypeByte | kTagShowAsText, 0, 0, 1, -1},
        {kTagTypeUnsignedShort, 0, 0, 1, 1},
        {kTagTypeSignedRational, 0, 0, 1, 1},
        {kTagTypeUnsignedShort, 0, 4, 1, 4},
        {kTagTypeUnsignedShort, 2, 0, 2, -1},
        {kTagTypeString, 3, 67, 3, 67},
    };
    for (const SCase& c : cases) {
        CTagCatalogue catalogue;
        AddTagDescription(catalogue, 9, c.type, c.min, c.max, "Nine", 0);
        const CTagDescription& entry = catalogue.at(9);
        EXPECT_EQ(entry.type, c.type);
        EXPECT_EQ(entry.minCount, c.expectedMin) << c.type << " " << c.min << " " << c.max;
        EXPECT_EQ(entry.maxCount, c.expectedMax) << c.type << " " << c.min << " " << c.max;
        EXPECT_EQ(entry.name, "Nine");
    }

    // The second call reuses id 9, so the entry is replaced as a whole, message id included, and
    // the size stays 1.
    CTagCatalogue catalogue;
    AddTagDescription(catalogue, 9, kTagTypeString, 1, 5, nullptr, 10419);
    AddTagDescription(catalogue, 9, kTagTypeByte, 2, 2, nullptr, 10420);
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue.at(9).type, kTagTypeByte);
    EXPECT_EQ(catalogue.at(9).messageId, 10420);
}

// Each test runs in a process of its own, so this lookup is the first one.
TEST(TagCatalogue, ThreadsLookingUpAtOnceShareOneCatalogue)
{
    constexpr int kThreads = 8;
    // Sized before the threads start: each thread writes its own element, so the vector needs no
    // lock and does not move while they run.
    std::vector<const CTagDescription*> found(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&found, i] { found[size_t(i)] = FindTagDescription(kTagDateTime); });
    for (std::thread& t : threads) t.join();
    ASSERT_NE(found[0], nullptr);
    // Equal addresses show that one catalogue was built; a thread that had made its own copy would
    // have returned a different pointer.
    for (const CTagDescription* entry : found) EXPECT_EQ(entry, found[0]);
    EXPECT_EQ(found[0]->maxCount, 20);
}
