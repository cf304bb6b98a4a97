/*
 * Checks the matching of one histogram to another, which yields a curve from source values to
 * target values. MatchHistograms takes the target first and the source second; the curve is
 * defined from the source's first populated bin to one past its last and is NaN outside. The tests
 * also cover the quantile function, a table of 5000 slots giving the bin at each cumulative
 * fraction, and the results for empty or wrongly sized input.
 */
#include "engine/render/colour/HistogramMatching.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

// Bins not listed stay at zero, and if one is listed twice the last count stands. Bins must lie
// below the size.
std::vector<uint32_t> Histogram(std::initializer_list<std::pair<uint32_t, uint32_t>> bins, uint32_t size = 256)
{
    std::vector<uint32_t> histogram(size, 0);
    for (const auto& [bin, count] : bins) histogram[bin] = count;
    return histogram;
}

} // namespace

TEST(QuantileFunction, FillsEverySlotWithTheBinOfItsCumulativeFraction)
{
    // The fill value 77 is not a bin of these histograms, so a slot left unwritten shows up.
    std::vector<uint32_t> quantiles(kQuantileFunctionSize, 77);
    ComputeQuantileFunction(Histogram({{0, 1}, {2, 3}}), quantiles);
    // Bin 0 holds one count of four, so it takes the first quarter of the 5000 slots, 0 to 1249.
    EXPECT_EQ(quantiles[0], 0u);
    EXPECT_EQ(quantiles[1249], 0u);
    EXPECT_EQ(quantiles[1250], 2u);
    EXPECT_EQ(quantiles[4999], 2u);

    // Thirds do not divide 5000: the slots are still all written, in order.
    std::vector<uint32_t> thirds(kQuantileFunctionSize, 77);
    ComputeQuantileFunction(Histogram({{10, 1}, {20, 1}, {30, 1}}), thirds);
    EXPECT_TRUE(std::is_sorted(thirds.begin(), thirds.end()));
    EXPECT_EQ(thirds.front(), 10u);
    EXPECT_EQ(thirds.back(), 30u);
    // The second third runs from 1666.67 to 3333.33 and so covers slots 1667 to 3333, which are
    // 1667.
    EXPECT_EQ(std::count(thirds.begin(), thirds.end(), 20u), 1667);

    ComputeQuantileFunction(Histogram({}), quantiles);
    EXPECT_EQ(std::count(quantiles.begin(), quantiles.end(), 0u), static_cast<long>(kQuantileFunctionSize));
}

TEST(HistogramMatching, IdenticalHistogramsGiveTheIdentityOverThePopulatedRange)
{
    std::vector<uint32_t> histogram(256, 0);
    // Counts vary between 10 and 16 but are never zero, so no entry of the range needs
    // interpolation.
    for (uint32_t v = 40; v < 200; ++v) histogram[v] = 10 + v % 7;
    CCurveFixture fixture(256);
    fixture.curve.MatchHistograms(histogram, histogram);
    EXPECT_EQ(fixture.curve.state, ECurveState::Measured);
    EXPECT_EQ(fixture.curve.first, 40u);
    EXPECT_EQ(fixture.curve.end, 200u);
    for (uint32_t v = 40; v < 200; ++v) ASSERT_FLOAT_EQ(fixture.curve.table[v], static_cast<float>(v)) << v;
    EXPECT_TRUE(std::isnan(fixture.curve.table[39]));
    EXPECT_TRUE(std::isnan(fixture.curve.table[200]));
    // The source's quantiles: the median lies near the middle of the populated range.
    EXPECT_NEAR(fixture.curve.quantile[kMedianQuantileSlot], 120, 2);
    EXPECT_LT(fixture.curve.quantile[0], fixture.curve.quantile[kMedianQuantileSlot]);
    // The last slot holds the last populated bin, one below the exclusive end.
    EXPECT_EQ(fixture.curve.quantile[10], 199u);
}

TEST(HistogramMatching, EmptyBinsOfTheSourceAreInterpolated)
{
    CCurveFixture fixture(256);
    fixture.curve.MatchHistograms(Histogram({{30, 5}, {50, 5}}), Histogram({{10, 1}, {20, 1}}));
    EXPECT_EQ(fixture.curve.first, 10u);
    EXPECT_EQ(fixture.curve.end, 21u);
    EXPECT_FLOAT_EQ(fixture.curve.table[10], 30);
    EXPECT_FLOAT_EQ(fixture.curve.table[20], 50);
    // Bin 10 maps to 30 and bin 20 to 50; halfway between them 15 gets 30 + 5 / 10 × 20 = 40.
    EXPECT_FLOAT_EQ(fixture.curve.table[15], 40);
    for (uint32_t v = 10; v < 21; ++v) ASSERT_FALSE(std::isnan(fixture.curve.table[v])) << v;
}

TEST(HistogramMatching, AnEmptySourceGivesOneEntryAtTheTargetsMean)
{
    CCurveFixture fixture(256);
    fixture.curve.MatchHistograms(Histogram({{100, 1}, {200, 1}}), Histogram({}));
    EXPECT_EQ(fixture.curve.first, 0u);
    EXPECT_EQ(fixture.curve.end, 1u);
    // Nothing can be matched, so the single entry gets the target's mean, (100 + 200) / 2.
    EXPECT_FLOAT_EQ(fixture.curve.table[0], 150);
    EXPECT_TRUE(std::isnan(fixture.curve.table[1]));
}

TEST(HistogramMatching, HistogramsOfAnotherSizeLeaveTheCurveUndefined)
{
    CCurveFixture fixture(256);
    // Starts from a defined curve, so the test shows that refused input clears the old contents
    // and does not just leave them.
    fixture.curve.SetIdentity();
    const std::vector<uint32_t> wide(65536, 1);
    fixture.curve.MatchHistograms(wide, wide);
    EXPECT_EQ(fixture.curve.state, ECurveState::Void);
    EXPECT_TRUE(std::isnan(fixture.curve.table[0]));
}
