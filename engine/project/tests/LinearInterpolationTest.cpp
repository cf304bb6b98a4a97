#include "engine/project/warps/LinearInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantor;

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// y = x² sampled at x = 0, 1, 2, 3.
void FillSquares(CInterpolBase& table)
{
    ASSERT_TRUE(table.SetCount(4));
    for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(table.SetPoint(i, double(i) * i, i));
}

void ExpectBounds(const CInterpolBounds& bounds, double xMin, double xMax, double yMin, double yMax)
{
    EXPECT_DOUBLE_EQ(bounds.xMin, xMin);
    EXPECT_DOUBLE_EQ(bounds.xMax, xMax);
    EXPECT_DOUBLE_EQ(bounds.yMin, yMin);
    EXPECT_DOUBLE_EQ(bounds.yMax, yMax);
}

} // namespace

TEST(LinearInterpolation, SetCountRefusesEmptyTablesAndResetsTheRanges)
{
    CInterpolBase table;
    FillSquares(table);
    for (int32_t count : {0, -3}) {
        EXPECT_FALSE(table.SetCount(count)) << count;
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_FALSE(table.SetPoint(0, 0, 0)); // nothing allocated
        EXPECT_FALSE(table.Prepare());
    }
    ASSERT_TRUE(table.SetCount(3));
    EXPECT_EQ(table.GetCount(), 3);
    ExpectBounds(table.GetBounds(), kLargest, -kLargest, kLargest, -kLargest);
}

TEST(LinearInterpolation, RefusedSamplesChangeNothing)
{
    CInterpolBase table;
    ASSERT_TRUE(table.SetCount(3));
    ASSERT_TRUE(table.SetPoint(1, 10, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
        int32_t index;
    } refused[] = {{2, 0, -1}, {2, 0, 3}, {1, 20, 1}, {0.5, 20, 1}, {nan, 20, 1}, {2, nan, 1}};
    for (const Case& c : refused) {
        EXPECT_FALSE(table.SetPoint(c.x, c.y, c.index)) << c.x << " " << c.y << " " << c.index;
        ExpectBounds(table.GetBounds(), 1, 1, 10, 10);
    }
}

TEST(LinearInterpolation, LooksUpInsideAndExtrapolatesWithTheOuterSegments)
{
    CInterpolBase table;
    FillSquares(table);
    EXPECT_DOUBLE_EQ(table.Interpolate(2), 2); // not prepared yet: the argument itself
    ASSERT_TRUE(table.Prepare());
    ExpectBounds(table.GetBounds(), 0, 3, 0, 9);
    struct Case {
        double x, expected;
    } cases[] = {
        {0, 0}, {0.5, 0.5}, {1.5, 2.5}, {2.5, 6.5}, {3, 9},
        {-1, -1}, // below the range: segment 0 (slope 1)
        {4, 14},  // above the range: the last segment (slope 5)
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(table.Interpolate(c.x), c.expected) << c.x;

    CInterpolBase single;
    ASSERT_TRUE(single.SetCount(1));
    ASSERT_TRUE(single.SetPoint(1, 1, 0));
    EXPECT_FALSE(single.Prepare());
}

TEST(LinearInterpolation, DirectTableRefusesConstraintsWithoutARisingSlope)
{
    CInterpolDirectLin table;
    EXPECT_FALSE(table.SetConstraints(0, 1, 0, 2, true));
    EXPECT_FALSE(table.SetConstraints(-0.1, 1, 0, 2, true));
    EXPECT_FALSE(table.SetConstraints(0.1, 1, 0, 2, false));
    EXPECT_TRUE(table.SetConstraints(0.1, 1, 0, 2, true));
}

TEST(LinearInterpolation, DirectTableHoldsSamplesToTheMinimumSlopeAndUnderTheUpperLine)
{
    // Minimum slope 0.5, upper line through (10, 8): t(x) = 3 + 0.5 x; lower bound 1.
    CInterpolDirectLin table;
    ASSERT_TRUE(table.SetCount(6));
    ASSERT_TRUE(table.SetConstraints(0.5, 10, 1, 8, true));
    struct Case {
        double x, y, stored;
    } cases[] = {
        {0, 0, 1},     // below the lower bound
        {2, 1, 2},     // below the previous sample plus the minimum rise (1 + 0.5 × 2)
        {4, 100, 5},   // above the upper line
        {5, 5.2, 5.5}, // below the minimum rise, which lies on the upper line
        {6, 5.8, 6},   // the minimum rise wins over the upper line
        {8, 6.5, 7},   // below the minimum rise
    };
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) ASSERT_TRUE(table.SetPoint(cases[i].x, cases[i].y, i));
    ASSERT_TRUE(table.Prepare());
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(table.Interpolate(c.x), c.stored) << c.x;

    CInterpolDirectLin free;
    ASSERT_TRUE(free.SetCount(2));
    ASSERT_TRUE(free.SetPoint(0, 5, 0));
    ASSERT_TRUE(free.SetPoint(1, -5, 1)); // no constraints: stored as given
    ASSERT_TRUE(free.Prepare());
    EXPECT_DOUBLE_EQ(free.Interpolate(1), -5);
}

TEST(LinearInterpolation, InverseTableSwapsTheSamplesAndResamplesThemEvenly)
{
    CInterpolInverseLin inverse;
    FillSquares(inverse); // stores (0, 0), (1, 1), (4, 2), (9, 3)
    ExpectBounds(inverse.GetBounds(), 0, 9, 0, 3);
    ExpectBounds(inverse.GetRanges(), 0, 3, 0, 9);
    EXPECT_FALSE(inverse.SetPoint(2, 100, 3)); // the x given must rise, whatever y does
    EXPECT_TRUE(inverse.IsMonotonic());
    ASSERT_TRUE(inverse.Prepare());
    ExpectBounds(inverse.GetBounds(), 0, 9, 0, 3);
    // The grid is 0, 3, 6, 9; between grid points the resampled table is linear.
    struct Case {
        double x, expected;
    } cases[] = {{0, 0}, {3, 1 + 2.0 / 3}, {6, 2.4}, {9, 3}, {4.5, (1 + 2.0 / 3 + 2.4) / 2}};
    for (const Case& c : cases) EXPECT_NEAR(inverse.Interpolate(c.x), c.expected, 1e-12) << c.x;
}

TEST(LinearInterpolation, InverseOfAFallingFunctionIsResampledToo)
{
    // y = 10, 9, 7, 4 at x = 0..3: stored x values fall.
    CInterpolInverseLin inverse;
    ASSERT_TRUE(inverse.SetCount(4));
    const double ys[] = {10, 9, 7, 4};
    for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(inverse.SetPoint(i, ys[i], i));
    ASSERT_TRUE(inverse.Prepare());
    // Grid 4, 6, 8, 10 with the values 3, 2 + 1/3, 1.5, 0.
    struct Case {
        double x, expected;
    } cases[] = {{4, 3}, {6, 2 + 1.0 / 3}, {8, 1.5}, {10, 0}, {5, (3 + 2 + 1.0 / 3) / 2}};
    for (const Case& c : cases) EXPECT_NEAR(inverse.Interpolate(c.x), c.expected, 1e-12) << c.x;
}

TEST(LinearInterpolation, InverseTableRefusesAFunctionThatIsNotMonotonic)
{
    CInterpolInverseLin inverse;
    ASSERT_TRUE(inverse.SetCount(3));
    const double ys[] = {0, 2, 1};
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(inverse.SetPoint(i, ys[i], i));
    EXPECT_FALSE(inverse.IsMonotonic());
    EXPECT_FALSE(inverse.Prepare());
    EXPECT_DOUBLE_EQ(inverse.Interpolate(1.5), 1.5); // unprepared: unchanged
}
