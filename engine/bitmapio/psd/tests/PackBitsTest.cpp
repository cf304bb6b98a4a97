#include "engine/bitmapio/psd/PackBits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Vantor::BitmapIOInternal::PackBitsEncode;

namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out = {0xAA}; // appended to, never replaced
    const size_t n = PackBitsEncode(row, out);
    EXPECT_EQ(n + 1, out.size());
    return std::vector<uint8_t>(out.begin() + 1, out.end());
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& coded)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < coded.size();) {
        const int8_t header = int8_t(coded[i++]);
        if (header >= 0) {
            out.insert(out.end(), coded.begin() + ptrdiff_t(i), coded.begin() + ptrdiff_t(i) + header + 1);
            i += size_t(header) + 1;
        } else {
            out.insert(out.end(), size_t(1 - header), coded[i++]);
        }
    }
    return out;
}

TEST(PackBitsTest, SegmentsFollowTheRunAndLiteralRules)
{
    struct SCase {
        std::vector<uint8_t> row;
        std::vector<uint8_t> coded;
    };
    std::vector<uint8_t> ramp130(130);
    for (size_t i = 0; i < ramp130.size(); ++i) ramp130[i] = uint8_t(i);
    std::vector<uint8_t> ramp130Coded = {127};
    ramp130Coded.insert(ramp130Coded.end(), ramp130.begin(), ramp130.begin() + 128);
    ramp130Coded.insert(ramp130Coded.end(), {1, 128, 129});
    std::vector<uint8_t> ramp129(ramp130.begin(), ramp130.end() - 1);
    std::vector<uint8_t> ramp129Coded = {127};
    ramp129Coded.insert(ramp129Coded.end(), ramp129.begin(), ramp129.begin() + 128);
    ramp129Coded.insert(ramp129Coded.end(), {0, 128});

    const SCase cases[] = {
        {{7}, {0, 7}},                                 // a row of one byte is a one-byte literal
        {{7, 7}, {0xFF, 7}},                           // a run of 2
        {{5, 5, 5, 5}, {0xFD, 5}},                     // a run of 4
        {{1, 2, 3}, {2, 1, 2, 3}},                     // the last byte joins the literal
        {{1, 2, 2, 3}, {3, 1, 2, 2, 3}},               // a pair inside a literal stays in it
        {{1, 2, 2, 2, 3}, {0, 1, 0xFE, 2, 0, 3}},      // the literal ends before three equal bytes
        {{1, 2, 3, 3}, {1, 1, 2, 0xFF, 3}},            // a final pair becomes a run of 2
        {std::vector<uint8_t>(127, 9), {0x82, 9}},     // the longest run
        {std::vector<uint8_t>(128, 9), {0x82, 9, 0, 9}}, // one byte left after the longest run
        {std::vector<uint8_t>(130, 9), {0x82, 9, 0xFE, 9}},
        {ramp129, ramp129Coded}, // a full literal, then the last byte alone
        {ramp130, ramp130Coded}, // a full literal, then the last two
        {{}, {}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Encode(c.row), c.coded) << "row of " << c.row.size();
        EXPECT_EQ(Decode(c.coded), c.row);
    }
}

TEST(PackBitsTest, RandomRowsDecodeToThemselves)
{
    std::mt19937 random(42);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> row(random() % 600);
        const uint32_t alphabet = 1 + random() % 4; // few values: many runs
        for (uint8_t& b : row) b = uint8_t(random() % alphabet);
        const std::vector<uint8_t> coded = Encode(row);
        EXPECT_EQ(Decode(coded), row);
        EXPECT_LE(coded.size(), row.size() + (row.size() + 127) / 128);
    }
}

} // namespace
