// Pixel and smoothed luminance, and the random sample passes.
#include "engine/imagestore/tests/BitmapTesting.h"

#include "engine/alignment/PixelLuminance.h"
#include "engine/alignment/RandomSamples.h"
#include "engine/imagestore/PixelCloud.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace BitmapTesting;

// The positions of the sample sequence for a rectangle, from its published constants.
std::vector<CIntPoint> SequencePositions(const CDoubleRect& r, int32_t count)
{
    std::vector<CIntPoint> positions;
    uint32_t s = 1;
    for (int32_t i = 0; i < count; ++i) {
        s = s * 0x56AF2467u + 0x0568329Cu;
        const uint32_t v = s & 0xFFFF;
        s = s * 0x56AF2467u + 0x0568329Cu;
        const uint32_t u = s & 0xFFFF;
        positions.emplace_back(int32_t(u / 65536.0 * (r.right - r.left) + r.left),
                               int32_t(v / 65536.0 * (r.bottom - r.top) + r.top));
    }
    return positions;
}

std::vector<CIntPoint> Positions(const CPixelCloud& cloud, size_t from = 0)
{
    std::vector<CIntPoint> positions;
    for (size_t i = from; i < cloud.GetCount(); ++i) positions.push_back(CIntPoint(cloud.GetPoints()[i].position));
    return positions;
}

class SampleLuminanceTest : public CBitmapTest {};

} // namespace

TEST(PixelLuminanceTest, TableOfKinds)
{
    const uint16_t rgba16[] = {1000, 2000, 3000, 65535}; // blue, green, red, alpha
    const uint16_t grey16[] = {40000, 65535};
    struct Case {
        PixelKind kind;
        const uint8_t* pixel;
        int32_t expected;
    };
    const uint8_t green[] = {0, 255, 0, 255}, white[] = {255, 255, 255, 255}, grey[] = {255, 255};
    const uint8_t any[8] = {};
    const Case cases[] = {
        {kPixelRGBA8, green, 38469},
        {kPixelRGBA8, white, 65535},
        {kPixelGrey8, grey, 65535},
        {kPixelGrey16, reinterpret_cast<const uint8_t*>(grey16), 40000},
        {kPixelRGBA16, reinterpret_cast<const uint8_t*>(rgba16), (3000 * 19595 + 2000 * 38470 + 1000 * 7471 + 32767) >> 16},
        {7, any, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPixelLuminance16(c.pixel, c.kind), c.expected) << "kind " << c.kind;
}

TEST_F(SampleLuminanceTest, SmoothedLuminanceWeightsTheNeighbourhoodAndStandsInTheCentreForMissingPixels)
{
    // Grey 100 with a bright pixel at (10, 10) and one at (1, 0); (20, 20) is void, (21, 20) and the
    // whole column x = 724 (the first of the second tile) hold 160.
    auto bitmap = Make(800, 40, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) {
        if (x == 20 && y == 20) Grey8(p, 0, 0);
        else if ((x == 10 && y == 10) || (x == 1 && y == 0)) Grey8(p, 200);
        else if ((x == 21 && y == 20) || x == 724) Grey8(p, 160);
        else Grey8(p, 100);
    });
    auto view = bitmap->CreateView(0, 4, 0);
    const int32_t c = 25700, b = 51400;
    const std::pair<CIntPoint, int32_t> cases[] = {
        {{10, 10}, (12 * c + 4 * b + 8) / 16},
        {{11, 10}, (14 * c + 2 * b + 8) / 16},
        {{11, 11}, (15 * c + b + 8) / 16},
        {{30, 30}, c},
        {{0, 0}, (14 * c + 2 * b + 8) / 16}, // outside neighbours count as the centre: 28912.5 rounds up
        {{20, 20}, -1},                        // void centre
        {{19, 20}, c},                         // the void neighbour counts as the centre
        {{21, 21}, (14 * c + 2 * 160 * 257 + 8) / 16},
        {{723, 5}, (12 * c + 4 * 160 * 257 + 8) / 16}, // across the tile seam
        {{799, 39}, c},
        {{800, 5}, -1},
        {{-1, 5}, -1},
    };
    for (const auto& [point, expected] : cases)
        EXPECT_EQ(GetSmoothedLuminance16(*view, point), expected) << point.x << "," << point.y;
}

TEST_F(SampleLuminanceTest, RandomSamplesFollowTheFixedSequenceAndTheFlags)
{
    // Saturated (255) for x < 50, void for y >= 50, else grey x + y.
    auto bitmap = Make(100, 60, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) {
        if (y >= 50) Grey8(p, 255, 0);
        else Grey8(p, x < 50 ? 255 : x + y);
    });
    auto view = bitmap->CreateView(0, 4, 0);
    const CDoubleRect rect{0, 10, 100, 60};
    const std::vector<CIntPoint> sequence = SequencePositions(rect, 200);
    // The first positions, worked out by hand from the sequence's constants.
    EXPECT_EQ(sequence[0], CIntPoint(62, 26));
    EXPECT_EQ(sequence[1], CIntPoint(42, 24));
    EXPECT_EQ(sequence[2], CIntPoint(20, 37));

    for (int32_t flags : {kSamplePlain, kSampleRejectSaturated, kSampleSmoothed | kSamplePlain}) {
        CPixelCloud cloud;
        const int32_t added = AddRandomSamples(*view, rect, cloud, 200, flags);
        std::vector<CIntPoint> expected;
        for (const CIntPoint& p : sequence) {
            if (p.y >= 50) continue;
            if ((flags & kSampleRejectSaturated) && p.x < 50) continue;
            expected.push_back(p);
        }
        EXPECT_EQ(added, int32_t(expected.size()));
        EXPECT_EQ(Positions(cloud), expected) << "flags " << flags;
        for (const CPixelCloudPoint& point : cloud.GetPoints()) {
            const CIntPoint p(point.position);
            EXPECT_EQ(point.tag, 0);
            const int32_t luminance = flags & kSampleSmoothed ? GetSmoothedLuminance16(*view, p)
                                                              : (p.x < 50 ? 65535 : (p.x + p.y) * 257);
            EXPECT_EQ(point.luminance, luminance) << p.x << "," << p.y;
        }
        // A second call tries the same positions again.
        EXPECT_EQ(AddRandomSamples(*view, rect, cloud, 200, flags), added);
    }
    CPixelCloud cloud;
    EXPECT_EQ(AddRandomSamples(*view, rect, cloud, 0, kSamplePlain), 0);
    EXPECT_EQ(AddRandomSamples(*view, rect, cloud, -5, kSamplePlain), 0);
    EXPECT_EQ(cloud.GetCount(), 0u);
}

TEST_F(SampleLuminanceTest, TopUpPassesTryFreshPositionsAndNeverRepeatOne)
{
    // Saturated for x < 100 of a 200 x 100 image: about half of the tries count with flag 2.
    auto bitmap = Make(200, 100, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) { Grey8(p, x < 100 ? 255 : (x + y) % 200); });
    auto view = bitmap->CreateView(0, 4, 0);

    struct Case {
        CDoubleRect rect;
        int32_t wanted;
    };
    for (const Case& c : {Case{{0, 0, 200, 100}, 100}, Case{{96, 0, 104, 4}, 40}}) {
        // The expected cloud: pass 1 of `wanted` tries with flag 2, pass 2 of (wanted - got) * wanted
        // / got tries after those, pass 3 of the missing number after those with any luminance;
        // a position already taken is passed over.
        const std::vector<CIntPoint> sequence = SequencePositions(c.rect, 200000);
        std::vector<CIntPoint> expected;
        std::set<std::pair<int32_t, int32_t>> taken;
        size_t next = 0;
        const auto pass = [&](int64_t tries, bool rejectSaturated) {
            int32_t added = 0;
            for (int64_t i = 0; i < tries; ++i) {
                const CIntPoint p = sequence[next++];
                if ((rejectSaturated && p.x < 100) || !taken.insert({p.x, p.y}).second) continue;
                expected.push_back(p);
                ++added;
            }
            return added;
        };
        int32_t got = pass(c.wanted, true);
        ASSERT_GT(got, 3);
        ASSERT_LT(got, c.wanted);
        const int64_t more = int64_t(c.wanted - got) * c.wanted / got;
        got += pass(more, true);
        if (got < c.wanted) got += pass(c.wanted - got, false);

        CPixelCloud cloud;
        int32_t count = c.wanted;
        AddSamplesInRectangle(*view, c.rect, cloud, count, kSampleRejectSaturated);
        EXPECT_EQ(count, got);
        EXPECT_EQ(Positions(cloud), expected) << c.rect.right;
        std::set<std::pair<int32_t, int32_t>> unique;
        for (const CIntPoint& p : Positions(cloud)) unique.insert({p.x, p.y});
        EXPECT_EQ(unique.size(), cloud.GetCount());

        // Asked again into the same cloud, nothing it holds is added twice.
        int32_t again = c.wanted;
        AddSamplesInRectangle(*view, c.rect, cloud, again, kSampleRejectSaturated);
        for (const CIntPoint& p : Positions(cloud, cloud.GetCount() - size_t(again)))
            EXPECT_TRUE(unique.insert({p.x, p.y}).second) << p.x << "," << p.y;
    }
}

TEST_F(SampleLuminanceTest, NoTopUpWithoutTheSaturationFlagOrAfterThreeOrFewerPoints)
{
    // Saturated except the column x = 199: a pass over the whole image finds almost nothing.
    auto bitmap = Make(200, 100, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t, uint8_t* p) { Grey8(p, x < 100 ? 255 : x == 199 ? 7 : 0, x < 100 || x == 199 ? 255 : 0); });
    auto view = bitmap->CreateView(0, 4, 0);
    const CDoubleRect rect{0, 0, 200, 100};
    const std::vector<CIntPoint> sequence = SequencePositions(rect, 100);
    int32_t column = 0, left = 0;
    for (const CIntPoint& p : sequence) column += p.x == 199, left += p.x < 100;
    ASSERT_LE(column, 3);

    CPixelCloud cloud;
    int32_t count = 100;
    AddSamplesInRectangle(*view, rect, cloud, count, kSampleRejectSaturated);
    EXPECT_EQ(count, column);
    EXPECT_EQ(int32_t(cloud.GetCount()), column);

    // Without flag 2 one pass takes the saturated pixels too, and there is no top-up.
    CPixelCloud plain;
    count = 100;
    AddSamplesInRectangle(*view, rect, plain, count, kSamplePlain);
    std::set<std::pair<int32_t, int32_t>> distinct;
    for (const CIntPoint& p : sequence)
        if (p.x < 100 || p.x == 199) distinct.insert({p.x, p.y});
    EXPECT_EQ(count, int32_t(distinct.size()));
    EXPECT_GT(count, 30);
}
