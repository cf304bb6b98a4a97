/*
 * Checks the small value types of the geometry code: tolerant comparison, points, rectangles and
 * quadrilaterals. Most tests run a table of inputs with hand-worked results, so a new edge case is
 * usually one more row. The tests share nothing but a NaN constant and can run in any order.
 */
#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/NumericCompare.h"
#include "engine/foundation/geometry/Quadrilateral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Vantor;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(CompareWithTolerance, EqualWithinStrictBoundsButNeverForExactNegatives)
{
    // The sign of a result tells the order: 1.0 against 1.5 within 0.5 differs by exactly -0.5,
    // which the strict bound rejects, so second is greater and the answer is -1. Every comparison
    // with a NaN is false, which leads to the final 1.
    struct {
        double first, second, tolerance;
        int32_t expected;
    } cases[] = {
        {1.0, 1.0 + 5e-9, 1e-8, 0},
        {1.0, 1.0, 0, 0},
        {0.0, -0.0, 1e-8, 0},   // equal, although exact negatives
        {5e-9, -5e-9, 1e-8, 1}, // exact negatives are not equal within the tolerance
        {-5e-9, 5e-9, 1e-8, -1},
        {1.0, 1.5, 0.5, -1}, // the bounds are strict
        {1.5, 1.0, 0.5, 1},
        {1.0, 1.4, 0.5, 0},
        {kNaN, 1.0, 1e-8, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareWithTolerance(c.first, c.second, c.tolerance), c.expected)
            << c.first << " vs " << c.second << " within " << c.tolerance;
    EXPECT_TRUE(IsNaN(kNaN));
    EXPECT_FALSE(IsNaN(std::numeric_limits<double>::infinity()));
}

TEST(DoublePoint, EqualWhenBothCoordinatesAgreeWithin1e8)
{
    // Offsets of 9e-9 and 2e-8 lie on either side of the tolerance, and each coordinate is pushed
    // over it alone, so an equality that looked at only one of them would fail here.
    EXPECT_EQ((CDoublePoint{1, 2}), (CDoublePoint{1 + 9e-9, 2 - 9e-9}));
    EXPECT_NE((CDoublePoint{1, 2}), (CDoublePoint{1 + 2e-8, 2}));
    EXPECT_NE((CDoublePoint{1, 2}), (CDoublePoint{1, 2 + 2e-8}));
    // These values are exact in binary, so the sums can be compared without a tolerance.
    const CDoublePoint sum = CDoublePoint{1.5, -2} + CDoublePoint{0.25, 4};
    EXPECT_EQ(sum.x, 1.75);
    EXPECT_EQ(sum.y, 2);
}

TEST(IntPoint, TruncatesTowardZeroAndSaturatesOutOfRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    // A plain cast of a NaN or of a double beyond int32_t's range is undefined in C++, so the
    // conversion has to handle both itself: 1e12 becomes the largest int32_t and a NaN becomes 0.
    struct {
        CDoublePoint in;
        CIntPoint expected;
    } cases[] = {
        {{2.9, -2.9}, {2, -2}},
        {{-0.5, 7.99}, {0, 7}},
        {{1e12, -1e12}, {kMax, kMin}},
        {{kNaN, 3}, {0, 3}},
        {{2147483647.0, -2147483648.0}, {kMax, kMin}},
    };
    for (const auto& c : cases) {
        const CIntPoint p(c.in);
        EXPECT_EQ(p, c.expected) << c.in.x << ", " << c.in.y;
    }
}

TEST(DoubleRect, IntersectNeverNegativeUnionHoldsBoth)
{
    // Rectangles that lie apart meet in an empty one: for the first row the left side is 20 and
    // the right side would be 10, so it is raised to 20 and the width is 0, not -10. The last row
    // does the same with top and bottom.
    struct {
        CDoubleRect a, b, intersection, union_;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 0, 30, 10}, {20, 0, 20, 10}, {0, 0, 30, 10}},
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {0, 30, 10, 40}, {0, 30, 10, 30}, {0, 0, 10, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersect(c.b), c.intersection);
        EXPECT_EQ(c.b.Intersect(c.a), c.intersection);
        EXPECT_EQ(c.a.Union(c.b), c.union_);
        EXPECT_EQ(c.b.Union(c.a), c.union_);
    }
    CDoubleRect r{1, -2, 3, 4};
    // A negative factor does not reorder the sides, so left (-2) ends up greater than right (-6).
    r.Scale(-2);
    EXPECT_EQ(r, (CDoubleRect{-2, 4, -6, -8}));
}

TEST(Quadrilateral, BoundingBoxGoesByCornerRoles)
{
    // In the turned row left is min(12, 11) = 11 and right is max(3, 4) = 4, a width of -7.
    // Callers must not expect left <= right after a turn.
    struct {
        CQuadrilateral q;
        CDoubleRect box;
    } cases[] = {
        {{{0, 0}, {10, 2}, {1, 12}, {9, 10}}, {0, 0, 10, 12}},
        // Turned over: left corners lie right of the right ones; the box says so.
        {{{12, 0}, {3, 2}, {11, 12}, {4, 10}}, {11, 0, 4, 12}},
        {CQuadrilateral::FromRect({-1, -2, 3, 4}), {-1, -2, 3, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.q.GetBoundingBox(), c.box);
}

TEST(Quadrilateral, MeanWidthAndHeightAverageOppositeEdges)
{
    const CQuadrilateral rect = CQuadrilateral::FromRect(0, 0, 4, 3);
    EXPECT_DOUBLE_EQ(rect.GetMeanWidth(), 4);
    EXPECT_DOUBLE_EQ(rect.GetMeanHeight(), 3);
    // The top edge runs (3, 4), length 5, and the bottom edge (6, 8), length 10, hence a mean of
    // 7.5. The left edge is 10 long and the right one runs (3, 14).
    const CQuadrilateral skewed{{0, 0}, {3, 4}, {0, 10}, {6, 18}};
    EXPECT_DOUBLE_EQ(skewed.GetMeanWidth(), 7.5);
    EXPECT_DOUBLE_EQ(skewed.GetMeanHeight(), (10 + std::hypot(3, 14)) / 2);
}

TEST(Quadrilateral, MidpointsAverageTheTopAndTheBottomCornersByRole)
{
    // A turned shape: the roles, not the positions, decide.
    const CQuadrilateral q{{4, 10}, {0, 2}, {8, -6}, {-2, 0}};
    EXPECT_EQ(q.GetTopMidpoint(), CDoublePoint(2, 6));
    EXPECT_EQ(q.GetBottomMidpoint(), CDoublePoint(3, -3));
}

TEST(Quadrilateral, FromRectScaleTranslateAndCornerOrder)
{
    CQuadrilateral q = CQuadrilateral::FromRect(1, 2, 5, 8);
    const CDoublePoint expected[] = {{1, 2}, {5, 2}, {1, 8}, {5, 8}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q.Corner(i), expected[i]) << "corner " << i;
    EXPECT_THROW(q.Corner(4), std::out_of_range);

    // The order matters: (1, 2) scales to (2, 4) and then moves to (1, 4.5), while moving first
    // would give (0, 5).
    q.Scale(2);
    q.Translate({-1, 0.5});
    EXPECT_EQ(q, (CQuadrilateral{{1, 4.5}, {9, 4.5}, {1, 16.5}, {9, 16.5}}));
}

TEST(Quadrilateral, EqualWhenEveryCornerAgreesWithin1e8)
{
    const CQuadrilateral q{{0, 0}, {10, 0}, {0, 5}, {10, 5}};
    // Only one corner differs per round, so an equality that skipped a corner would accept far for
    // that corner.
    for (size_t corner = 0; corner < 4; ++corner) {
        CQuadrilateral near = q, far = q;
        near.Corner(corner).y += 1e-9;
        far.Corner(corner).y += 1e-7;
        EXPECT_EQ(q, near) << "corner " << corner;
        EXPECT_NE(q, far) << "corner " << corner;
    }
}
