/*
 * Checks two camera models, a rectilinear lens and an equal-area fisheye, that turn directions in
 * degrees into points of an image plane and back. Project and Unproject work in place on one
 * point, so each test keeps its input apart. Expected values come from hand-worked cases, from
 * going there and back, and from the separate lens formulas in SphereTestSupport.h. Project
 * answers whether the direction can be shown, and its point is a plane point just when it can.
 * Poles, the direction straight behind and input that is not a number are tried separately.
 */
#include "engine/project/warps/RawRectilinearProj.h"

#include "SphereTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantor;
using ProjectionTest::LongitudeDifference;

namespace {

constexpr double kAngleTolerance = 1e-6; // degrees

// Azimuthal is the equal-area fisheye, with radius 2 f sin(theta / 2). Failure messages print the
// number: 0 for Rectilinear, 1 for Azimuthal.
enum class EModel { Rectilinear, Azimuthal };

// Tilt and roll are in degrees. Get() hands a plain pointer to the base-class smart pointer while
// the temporary still holds its reference, so the count does not drop to zero in between.
CSmartPtr<CRawProj> Make(EModel model, double focal, double tilt = 0, double roll = 0)
{
    CSmartPtr<CRawProj> projection;
    if (model == EModel::Rectilinear) {
        projection = MakeCounted<CRawRectilinearProj>(focal, 0.0, 0.0).Get();
    } else {
        projection = MakeCounted<CRawAzimuthalProj>(focal, 0.0, 0.0).Get();
    }
    projection->SetTilt(tilt);
    projection->SetRoll(roll);
    return projection;
}

} // namespace

TEST(RawProj, KnownDirectionsLandWhereEachLensPutsThem)
{
    // With focal 1000 the rectilinear lens puts 45 degrees at 1000 tan 45 = 1000, and the fisheye
    // puts 90 degrees at 2000 sin 45 = 1414.21. When visible is false, expected is the direction
    // itself in radians, which is what Project leaves in the point.
    struct Case {
        EModel model;
        CDoublePoint direction;
        bool visible;
        CDoublePoint expected;
    } cases[] = {
        {EModel::Rectilinear, {0, 0}, true, {0, 0}},
        {EModel::Rectilinear, {45, 0}, true, {1000, 0}},
        {EModel::Rectilinear, {-45, 0}, true, {-1000, 0}},
        {EModel::Rectilinear, {0, 45}, true, {0, 1000}},
        {EModel::Rectilinear, {90, 0}, false, {90 * kRawRadiansPerDegree, 0}}, // on the image plane
        {EModel::Rectilinear, {150, 10}, false, {150 * kRawRadiansPerDegree, 10 * kRawRadiansPerDegree}},
        {EModel::Azimuthal, {0, 0}, true, {0, 0}},
        {EModel::Azimuthal, {90, 0}, true, {1414.2135624, 0}},
        {EModel::Azimuthal, {0, -90}, true, {0, -1414.2135624}},
        {EModel::Azimuthal, {179, 0}, true, {2000 * std::sin(89.5 * ProjectionTest::kDegree), 0}},
        {EModel::Azimuthal, {180, 0}, false, {180 * kRawRadiansPerDegree, 0}}, // straight behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.model) << " (" << c.direction.x << ", " << c.direction.y << ")");
        CSmartPtr<CRawProj> projection = Make(c.model, 1000);
        CDoublePoint point = c.direction;
        EXPECT_EQ(projection->Project(point), c.visible);
        EXPECT_NEAR(point.x, c.expected.x, 1e-6);
        EXPECT_NEAR(point.y, c.expected.y, 1e-6);
    }
}

TEST(RawProj, DirectionsComeBackThroughUnprojectForEveryTiltAndRoll)
{
    for (EModel model : {EModel::Rectilinear, EModel::Azimuthal}) {
        for (double tilt : {-60.0, 0.0, 35.0, 90.0}) {
            for (double roll : {0.0, 25.0, -170.0}) {
                CSmartPtr<CRawProj> projection = Make(model, 850, tilt, roll);
                int32_t visible = 0;
                // The steps give 29 longitudes from -175 to 175 and 21 latitudes, 609 directions
                // in all. The count of visible ones is held against that below, so the test cannot
                // pass by skipping nearly everything.
                for (double longitude = -175; longitude <= 180; longitude += 12.5) {
                    for (double latitude = -85; latitude <= 85; latitude += 8.5) {
                        SCOPED_TRACE(::testing::Message() << int(model) << " tilt " << tilt << " roll " << roll
                                                          << " (" << longitude << ", " << latitude << ")");
                        CDoublePoint point{longitude, latitude};
                        // A direction that cannot be shown leaves no plane point, so there is
                        // nothing to take back.
                        if (!projection->Project(point)) continue;
                        ++visible;
                        projection->Unproject(point);
                        // Compared modulo 360, because -180 and 180 name the same meridian.
                        EXPECT_NEAR(LongitudeDifference(point.x, longitude), 0, kAngleTolerance);
                        EXPECT_NEAR(point.y, latitude, kAngleTolerance);
                    }
                }
                // The rectilinear camera sees a good part of the sphere, the fisheye nearly all of it.
                EXPECT_GT(visible, model == EModel::Rectilinear ? 80 : 500);
            }
        }
    }
}

TEST(RawProj, PlanePointsGoToTheDirectionsOfTheLensLaw)
{
    using namespace ProjectionTest;
    const double focal = 700;
    for (EModel model : {EModel::Rectilinear, EModel::Azimuthal}) {
        CSmartPtr<CRawProj> projection = Make(model, focal);
        // The radii stay below 1400, twice the focal, where the argument of the fisheye's arcsine
        // reaches 1. The point (300, 0) lies atan(300 / 700) = 23.2 degrees from the axis for the
        // rectilinear lens and 2 asin(300 / 1400) = 24.7 for the fisheye, which is also its
        // longitude.
        for (CDoublePoint plane : {CDoublePoint{300, 0}, CDoublePoint{-250, 400}, CDoublePoint{900, -1000},
                                   CDoublePoint{0, -1300}}) {
            const double r = std::hypot(plane.x, plane.y);
            const double theta = model == EModel::Rectilinear ? RectilinearTheta(r, focal) : EqualAreaTheta(r, focal);
            const CDoublePoint expected = DirectionAt(theta, plane.x, plane.y);
            CDoublePoint point = plane;
            projection->Unproject(point);
            EXPECT_NEAR(LongitudeDifference(point.x, expected.x), 0, kAngleTolerance) << int(model) << " " << r;
            EXPECT_NEAR(point.y, expected.y, kAngleTolerance) << int(model) << " " << r;
        }
    }
}

TEST(RawProj, ARollOfNinetyDegreesTurnsThePlaneAQuarter)
{
    for (EModel model : {EModel::Rectilinear, EModel::Azimuthal}) {
        CSmartPtr<CRawProj> level = Make(model, 1000, 20, 0);
        CSmartPtr<CRawProj> rolled = Make(model, 1000, 20, 90);
        // A point that the level camera puts at (100, 40) has to appear at (40, -100) in the
        // rolled one.
        for (CDoublePoint direction : {CDoublePoint{10, 5}, CDoublePoint{-30, 40}, CDoublePoint{0, -25}}) {
            CDoublePoint a = direction;
            CDoublePoint b = direction;
            ASSERT_TRUE(level->Project(a));
            ASSERT_TRUE(rolled->Project(b));
            EXPECT_NEAR(b.x, a.y, 1e-6);
            EXPECT_NEAR(b.y, -a.x, 1e-6);
        }
    }
}

TEST(RawProj, AnglesAreKeptInRadiansWithTheConversionConstants)
{
    CSmartPtr<CRawProj> projection = Make(EModel::Azimuthal, 1000);
    projection->SetTilt(10);
    projection->SetRoll(-4);
    projection->SetFocal(321.5);
    // The two constants are rounded, so 10 degrees do not come back as exactly 10. The exact
    // comparison, multiplied in this same order, pins both constants, and the next line shows that
    // the difference is real.
    EXPECT_EQ(projection->GetTilt(), 10 * 0.01745329252 * 57.29577951289617);
    EXPECT_NE(projection->GetTilt(), 10.0);
    EXPECT_EQ(projection->GetRoll(), -4 * 0.01745329252 * 57.29577951289617);
    EXPECT_EQ(projection->GetFocal(), 321.5);
}

TEST(RawProj, TiltAtThePolesGivesFiniteDirectionsAndTheRightLatitude)
{
    using namespace ProjectionTest;
    const double focal = 500;
    for (EModel model : {EModel::Rectilinear, EModel::Azimuthal}) {
        // Exactly at a pole the longitude of the axis is undefined, and just beside it the cosine
        // of the tilt is almost zero. Both must still give finite numbers.
        for (double tilt : {90.0, -90.0, 89.9999999, -89.9999999}) {
            CSmartPtr<CRawProj> projection = Make(model, focal, tilt, 15);
            for (CDoublePoint plane : {CDoublePoint{0, 0}, CDoublePoint{1e-12, 0}, CDoublePoint{200, 0},
                                       CDoublePoint{0, -350}, CDoublePoint{-120, 480}}) {
                SCOPED_TRACE(::testing::Message() << int(model) << " tilt " << tilt << " (" << plane.x << ", "
                                                  << plane.y << ")");
                const double r = std::hypot(plane.x, plane.y);
                // Example for the rectilinear lens: (200, 0) gives atan(0.4) = 21.8 degrees, so
                // the latitude is 68.2 when tilted to 90 and -68.2 at -90. Taking the sign from
                // the tilt works because theta stays below 90 degrees for these points.
                const double theta = model == EModel::Rectilinear ? RectilinearTheta(r, focal) : EqualAreaTheta(r, focal);
                CDoublePoint point = plane;
                projection->Unproject(point);
                ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
                EXPECT_LE(std::fabs(point.x), 180.0);
                // Looking at a pole, the latitude is the pole's less the angle from the axis.
                EXPECT_NEAR(point.y, std::copysign(90 - theta / kDegree, tilt), 1e-5);
                // Away from the pole itself the direction leads back to the point.
                if (r < 1) continue;
                ASSERT_TRUE(projection->Project(point));
                EXPECT_NEAR(point.x, plane.x, 1e-6);
                EXPECT_NEAR(point.y, plane.y, 1e-6);
            }
        }
    }
}

TEST(RawProj, ADirectionThatIsNotANumberCannotBeShown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (EModel model : {EModel::Rectilinear, EModel::Azimuthal}) {
        // Comparisons with a NaN are false, so a visibility test that merely asks whether a
        // direction is hidden would let it through.
        CDoublePoint point{nan, 10};
        EXPECT_FALSE(Make(model, 1000)->Project(point)) << int(model);
    }
}

TEST(RawProj, FisheyePlanePointsBeyondTwiceTheFocalAreStraightBehind)
{
    CSmartPtr<CRawProj> projection = Make(EModel::Azimuthal, 100);
    // With focal 100 the angle is 2 asin(r / 200), which reaches 180 degrees at r = 200. Larger
    // radii leave the arcsine's domain and must be held at that limit.
    for (CDoublePoint plane : {CDoublePoint{200, 0}, CDoublePoint{350, 0}, CDoublePoint{-300, 0}}) {
        CDoublePoint point = plane;
        projection->Unproject(point);
        // Straight behind may be reported as 180 or as -180.
        EXPECT_NEAR(std::fabs(point.x), 180, 1e-9);
        EXPECT_NEAR(point.y, 0, 1e-9);
    }
}
