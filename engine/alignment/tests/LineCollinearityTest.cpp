/*
 * Checks the measures of how nearly three points lie on one line, in the plane and on the sphere,
 * the arc cosine between two directions, and the field of view derived from a focal length. Each
 * test runs a table of cases whose expected values follow from plain geometry. Input that forms no
 * triangle, or is not finite, is expected to give 0 and not NaN.
 */
#include "engine/alignment/FieldOfView.h"
#include "engine/alignment/LineCollinearity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Vantor {
namespace {

constexpr double kQuarter = std::numbers::pi / 2;

TEST(LineCollinearity, PlaneMeasureIsTheSumOfSquaredCosinesOfTheTriangle)
{
    struct Case {
        const char* what;
        CDoublePoint p[3];
        // On a line the angles are 0, 0 and 180 degrees, so the squares add up to 3 whatever the
        // order of the points. Angles of 90, 45 and 45 give 0 + 0.5 + 0.5 = 1. The equilateral
        // triangle has the lowest sum, 3 * 0.25 = 0.75, so in the plane 0 can only mean that there
        // is no triangle.
        double expected;
    } cases[] = {
        {"on one line", {{0, 0}, {1, 2}, {3, 6}}, 3},
        {"middle point outside the others", {{0, 0}, {3, 6}, {1, 2}}, 3},
        {"right isosceles triangle", {{0, 0}, {1, 0}, {0, 1}}, 1},
        {"equilateral triangle", {{0, 0}, {2, 0}, {1, std::sqrt(3.0)}}, 0.75},
        {"two points coincide", {{5, 5}, {5, 5}, {7, 1}}, 0},
        {"all three coincide", {{5, 5}, {5, 5}, {5, 5}}, 0},
        {"a point that is not a number", {{0, 0}, {NAN, 1}, {3, 6}}, 0},
        {"a point at infinity", {{0, 0}, {INFINITY, 1}, {3, 6}}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(GetRowCollinearity(c.p), c.expected, 1e-12) << c.what;
}

TEST(LineCollinearity, SphereMeasureIsTheSumOfSquaredCosinesOfTheSphericalTriangle)
{
    struct Case {
        const char* what;
        CDoublePoint p[3]; // (longitude, latitude) in radians
        // Here 0 is also a genuine result: the octant has three right angles. Opposite directions
        // give 0 too, as no single great circle joins them.
        double expected;
    } cases[] = {
        {"on the equator", {{-0.5, 0}, {0.1, 0}, {0.9, 0}}, 3},
        {"on a meridian", {{0.3, -0.4}, {0.3, 0.2}, {0.3, 1.0}}, 3},
        {"an octant: three right angles", {{0, 0}, {kQuarter, 0}, {0, kQuarter}}, 0},
        {"two directions coincide", {{0.2, 0.1}, {0.2, 0.1}, {0.7, -0.3}}, 0},
        {"two directions opposite", {{0, 0}, {2 * kQuarter, 0}, {0.3, 0.8}}, 0},
        {"a direction that is not a number", {{0, 0}, {NAN, 0}, {0.3, 0.8}}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(GetSphericalRowCollinearity(c.p), c.expected, 1e-8) << c.what;
}

TEST(LineCollinearity, CosineOfArcBetweenDirections)
{
    EXPECT_NEAR(GetCosineOfArc(0.4, 0.3, 0.4, 0.3), 1, 1e-15);
    EXPECT_NEAR(GetCosineOfArc(0, 0, kQuarter, 0), 0, 1e-15);
    EXPECT_NEAR(GetCosineOfArc(0, 0, 0, kQuarter), 0, 1e-10);
    EXPECT_NEAR(GetCosineOfArc(0, 0, 2 * kQuarter, 0), -1, 1e-15);
    // Both directions are on the equator, 0.25 + 0.25 = 0.5 radians apart.
    EXPECT_NEAR(GetCosineOfArc(-0.25, 0, 0.25, 0), std::cos(0.5), 1e-15);
    EXPECT_NEAR(GetCosineOfArc(1.0, 0.6, -2.0, -0.2), GetCosineOfArc(-2.0, -0.2, 1.0, 0.6), 1e-15);
}

TEST(FieldOfView, FromFocalLengthByLensType)
{
    const double n = 3000;
    // Solves 4 * asin(n / (4 * f)) = 180 degrees for f. With f = n / 5 the argument is 1.25, which
    // has no arcsine, and the result is capped at 360.
    const double f180 = n / (4 * std::sin(std::numbers::pi / 4));
    struct Case {
        const char* what;
        double focal;
        // 1 is a full-frame fisheye, 2 a circular one, and the other values tried are rectilinear:
        // 2 * atan(3000 / (2 * 1500)) = 90 degrees. The cases that are not circular pass a
        // diameter of 0.
        int32_t type;
        double diameter;
        double expected;
    } cases[] = {
        {"full-frame fisheye, 180 degrees", f180, 1, 0, 180},
        {"full-frame fisheye, too short a focal length", n / 5, 1, 0, 360},
        {"circular fisheye over its circle", 1000, 2, 2000 * std::sin(std::numbers::pi / 4), 180},
        {"circular fisheye, too short a focal length", 100, 2, 2000, 360},
        {"rectilinear", 1500, 0, 0, 90},
        {"an unknown type is rectilinear", 1500, 7, 0, 90},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GetFieldOfViewFromFocalLength(c.focal, 3000, c.type, c.diameter), c.expected, 1e-8) << c.what;
    }
}

} // namespace
} // namespace Vantor
