/*
 * Checks the foot of a perpendicular and the intersection of two lines, each given by two points.
 * The intersection is split into three outcomes: one crossing point, no answer with the output
 * left alone, and coinciding lines that answer with a point of their overlap. The tables repeat
 * cases with the lines or their ends swapped, since the result must not depend on which line is
 * the steeper or comes first.
 */
#include "engine/foundation/geometry/LineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace {

// Distance of p from the line through a and b.
double DistanceFromLine(const CDoublePoint& a, const CDoublePoint& b, const CDoublePoint& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The cross product is the length of ab times the distance sought, so dividing by that length
    // leaves the distance. a and b must differ, otherwise this is 0 / 0.
    return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

} // namespace

TEST(ProjectPointOnLine, GivesTheFootOfThePerpendicular)
{
    // Second row: the direction is (2, 1) and p - l1 is (-1, 7), whose dot product 5 over the
    // squared length 5 gives 1, so the foot is l1 + (2, 1) = (3, 1).
    struct {
        CDoublePoint l1, l2, p, expected;
    } cases[] = {
        {{0, 0}, {2, 2}, {2, 0}, {1, 1}},
        {{1, 0}, {3, 1}, {0, 7}, {3, 1}},     // p - foot is (-3, 6), perpendicular to (2, 1)
        {{3, 1}, {1, 0}, {0, 7}, {3, 1}},     // either direction
        {{4, -1}, {4, 7}, {9, 3}, {4, 3}},    // vertical
        {{-1, 2}, {5, 2}, {3, -6}, {3, 2}},   // horizontal
        {{0, 0}, {1, 2}, {0.5, 1}, {0.5, 1}}, // a point on the line stays
    };
    for (const auto& c : cases) {
        CDoublePoint out;
        ProjectPointOnLine(c.l1, c.l2, c.p, out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-12);
        EXPECT_NEAR(out.y, c.expected.y, 1e-12);
    }
}

TEST(IntersectEdgeLines, CrossingLinesMeetInOnePointOnBoth)
{
    // The points define whole lines, not segments, so a crossing may lie outside both pairs. In
    // the last row the lines are x + y = 4 and y = x / 4 - 0.5, which meet where 1.25 x = 4.5, at
    // (3.6, 0.4).
    struct {
        CDoublePoint p1, p2, q1, q2, expected;
    } cases[] = {
        {{0, 1}, {5, 1}, {2, 0}, {2, 9}, {2, 1}},    // horizontal and vertical
        {{2, 0}, {2, 9}, {0, 1}, {5, 1}, {2, 1}},    // vertical and horizontal
        {{0, 3}, {1, 3}, {0, 0}, {1, 1}, {3, 3}},    // horizontal and oblique, beyond the segments
        {{0, 0}, {1, 1}, {0, 3}, {1, 3}, {3, 3}},    // oblique and horizontal
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, {2, 2}},    // two oblique
        {{1, -5}, {1, 5}, {0, 0}, {2, 4}, {1, 2}},   // vertical and oblique
        {{0, 0}, {2, 4}, {1, -5}, {1, 5}, {1, 2}},   // oblique and vertical
        {{-3, 7}, {5, -1}, {10, 2}, {-6, -2}, {3.6, 0.4}},
    };
    for (const auto& c : cases) {
        // Starts far from every expected point, so a call that returns true without writing out
        // fails.
        CDoublePoint out{-99, -99};
        ASSERT_TRUE(IntersectEdgeLines(c.p1, c.p2, c.q1, c.q2, out));
        EXPECT_NEAR(out.x, c.expected.x, 1e-12);
        EXPECT_NEAR(out.y, c.expected.y, 1e-12);
        // Checks the point against the input lines themselves, independently of the expected
        // column.
        EXPECT_LT(DistanceFromLine(c.p1, c.p2, out), 1e-12);
        EXPECT_LT(DistanceFromLine(c.q1, c.q2, out), 1e-12);
    }
}

TEST(IntersectEdgeLines, ParallelAndDegenerateLinesHaveNoIntersection)
{
    // Parallel oblique lines are refused even when their y-ranges overlap, as 0..1 does in the
    // fifth row. Horizontal lines on one another count as having no intersection although they
    // share points, unlike the oblique and vertical ones in the next test.
    struct {
        const char* what;
        CDoublePoint p1, p2, q1, q2;
    } cases[] = {
        {"two vertical lines apart", {0, 0}, {0, 5}, {3, 0}, {3, 5}},
        {"two horizontal lines apart", {0, 0}, {5, 0}, {0, 3}, {5, 3}},
        {"two horizontal lines on one another", {0, 1}, {5, 1}, {2, 1}, {9, 1}},
        {"oblique lines apart", {0, 0}, {1, 1}, {0, 1}, {1, 2}},
        {"oblique lines apart, touching in y", {0, 0}, {1, 1}, {5, 0}, {6, 1}},
        {"coinciding lines, y-ranges apart", {0, 0}, {1, 1}, {3, 3}, {4, 4}},
        {"first line a single point", {2, 2}, {2, 2}, {0, 1}, {5, 1}},
        {"second line a single point", {0, 1}, {5, 1}, {2, 2}, {2, 2}},
        {"both single points", {2, 2}, {2, 2}, {2, 2}, {2, 2}},
    };
    for (const auto& c : cases) {
        CDoublePoint out{-99, -99};
        EXPECT_FALSE(IntersectEdgeLines(c.p1, c.p2, c.q1, c.q2, out)) << c.what;
        // A failed call must leave the caller's point as it was.
        EXPECT_EQ(out, (CDoublePoint{-99, -99})) << c.what;
    }
}

TEST(IntersectEdgeLines, CoincidingLinesGiveAPointOfTheOverlap)
{
    // Each expected point is an end of one segment that lies within the other. When one segment
    // holds the other, it is the first end of the inner one: (2, 2), (1, 1) inside (0, 0), (5, 5)
    // gives (2, 2), not the lower end. For partial overlaps it is the lower end, as in the
    // vertical row, where 0..4 and 3..9 give y = 3.
    struct {
        const char* what;
        CDoublePoint p1, p2, q1, q2, expected;
    } cases[] = {
        {"first inside second", {1, 1}, {2, 2}, {0, 0}, {5, 5}, {1, 1}},
        {"second inside first", {0, 0}, {5, 5}, {2, 2}, {1, 1}, {2, 2}},
        {"second reaches into first from above", {0, 0}, {2, 2}, {3, 3}, {1, 1}, {1, 1}},
        {"first reaches into second from above", {3, 3}, {1, 1}, {0, 0}, {2, 2}, {1, 1}},
        {"vertical, overlapping", {2, 0}, {2, 4}, {2, 3}, {2, 9}, {2, 3}},
        {"second ends where first begins", {0, 0}, {1, 1}, {-1, -1}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        CDoublePoint out;
        ASSERT_TRUE(IntersectEdgeLines(c.p1, c.p2, c.q1, c.q2, out)) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}
