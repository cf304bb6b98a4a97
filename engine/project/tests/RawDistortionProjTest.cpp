/*
 * Checks a radial lens distortion that moves points about a centre at (0, 0), directly and
 * inversely. Points are mapped in place, so the tests work on copies and compare them with the
 * input or with each other. Two facts carry most of the expectations: a point at the reference
 * radius, half the larger image side, stays where it is, and without tables points pass through
 * untouched. Exact comparisons are used where results must be identical, and a tolerance of a
 * hundredth where a mapping is approximate.
 */
#include "engine/project/warps/RawDistortionProj.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace {

CLensDistortion Distortion(int32_t k1, int32_t k2, int32_t k3)
{
    CLensDistortion distortion;
    distortion.SetK1(k1);
    distortion.SetK2(k2);
    distortion.SetK3(k3);
    return distortion;
}

double Radius(const CDoublePoint& p)
{
    return std::hypot(p.x, p.y);
}

} // namespace

TEST(RawDistortionProj, WithoutTablesPointsPassUnchanged)
{
    CRawDistortionProj empty;
    EXPECT_EQ(empty.GetReferenceRadius(), 100);
    EXPECT_FALSE(empty.HasTables());
    CRawDistortionProj none(Distortion(0, 0, 0), 3000, 2000);
    // A real coefficient, but a size of 0 x 0 gives no radius to build tables for.
    CRawDistortionProj noPixels(Distortion(20, 0, 0), 0, 0);
    for (const CRawDistortionProj* projection : {&empty, &none, &noPixels}) {
        EXPECT_FALSE(projection->HasTables());
        CDoublePoint direct{123.5, -77.25};
        CDoublePoint inverse = direct;
        projection->ApplyDirect(direct);
        projection->ApplyInverse(inverse);
        // Compared exactly: a point that is passed through must not even be rounded.
        EXPECT_EQ(direct.x, 123.5);
        EXPECT_EQ(direct.y, -77.25);
        EXPECT_EQ(inverse.x, 123.5);
        EXPECT_EQ(inverse.y, -77.25);
    }
}

TEST(RawDistortionProj, TheReferenceRadiusIsHalfTheLargerSideAndStaysFixed)
{
    const CRawDistortionProj projection(Distortion(20, -10, 5), 1000, 2000);
    ASSERT_TRUE(projection.HasTables());
    EXPECT_EQ(projection.GetReferenceRadius(), 1000);
    // Half of 2000 is 1000, and hypot(600, 800) is 1000 too, so this point lies on the fixed
    // circle.
    CDoublePoint onReference{600, -800};
    projection.ApplyDirect(onReference);
    EXPECT_NEAR(onReference.x, 600, 1e-2);
    EXPECT_NEAR(onReference.y, -800, 1e-2);
    // K1 > 0 pulls radii inside the reference radius inward, along the same direction.
    CDoublePoint inside{-300, 400};
    projection.ApplyDirect(inside);
    EXPECT_LT(Radius(inside), 500 - 1);
    // The radius was 500. Scaling both coordinates alike keeps their ratio at -300 / 400 = -0.75.
    EXPECT_NEAR(inside.x / inside.y, -0.75, 1e-12);
}

TEST(RawDistortionProj, PointsComeBackThroughDirectAndInverse)
{
    const CRawDistortionProj projection(Distortion(12, -7, 4), 3000, 2000);
    // The reference radius is 1500, but the grid's corners lie at about 1803, so the way back is
    // checked beyond it as well.
    for (double x = -1500; x <= 1500; x += 250) {
        for (double y = -1000; y <= 1000; y += 250) {
            CDoublePoint p{x, y};
            projection.ApplyDirect(p);
            projection.ApplyInverse(p);
            EXPECT_NEAR(p.x, x, 1e-2) << x << ", " << y;
            EXPECT_NEAR(p.y, y, 1e-2) << x << ", " << y;
        }
    }
}

TEST(RawDistortionProj, TheCentreStaysTheCentre)
{
    const CRawDistortionProj projection(Distortion(-30, 10, 0), 800, 600);
    // The second point is so close to the centre that it must come out as exactly 0 rather than be
    // scaled.
    for (CDoublePoint p : {CDoublePoint{0, 0}, CDoublePoint{1e-10, -1e-10}}) {
        CDoublePoint direct = p;
        CDoublePoint inverse = p;
        projection.ApplyDirect(direct);
        projection.ApplyInverse(inverse);
        EXPECT_EQ(direct.x, 0);
        EXPECT_EQ(direct.y, 0);
        EXPECT_EQ(inverse.x, 0);
        EXPECT_EQ(inverse.y, 0);
    }
}

TEST(RawDistortionProj, NewCoefficientsOrSizesTakeTheirTables)
{
    CRawDistortionProj projection(Distortion(20, 0, 0), 2000, 2000);
    const CDoublePoint probe{0, 500};
    CDoublePoint before = probe;
    projection.ApplyDirect(before);

    projection.UpdateDistortion(Distortion(20, 0, 0));
    CDoublePoint same = probe;
    projection.ApplyDirect(same);
    // Equal coefficients must leave the mapping identical to the last bit.
    EXPECT_EQ(same.y, before.y);

    projection.UpdateDistortion(Distortion(-20, 0, 0));
    EXPECT_EQ(projection.GetDistortion().GetK1(), -20);
    CDoublePoint pushed = probe;
    projection.ApplyDirect(pushed);
    // A negative K1 works the other way and pushes the point outward.
    EXPECT_GT(pushed.y, 500 + 1);

    // A size whose reference radius is 500 keeps a radius of 500 fixed.
    projection.SetReferenceSize(1000, 600);
    EXPECT_EQ(projection.GetReferenceRadius(), 500);
    CDoublePoint fixed = probe;
    projection.ApplyDirect(fixed);
    EXPECT_NEAR(fixed.y, 500, 1e-2);

    // 2000 x 1000 has the same larger side as the first size, 2000 x 2000. With K1 back at 20 the
    // result must equal the first one exactly.
    projection.SetDistortion(Distortion(20, 0, 0), 2000, 1000);
    EXPECT_EQ(projection.GetReferenceRadius(), 1000);
    CDoublePoint again = probe;
    projection.ApplyDirect(again);
    EXPECT_EQ(again.y, before.y);

    // Coefficients of zero must take away the tables that the projection already had.
    projection.SetDistortion(Distortion(0, 0, 0), 2000, 1000);
    EXPECT_FALSE(projection.HasTables());
}

TEST(RawDistortionProj, CopiesMapPointsAsTheOriginal)
{
    const CRawDistortionProj original(Distortion(15, 5, -5), 1200, 900);
    // The copy has to map by itself with the same tables, hence the exact comparison of the
    // results.
    const CRawDistortionProj copy(original);
    EXPECT_EQ(copy.GetReferenceRadius(), original.GetReferenceRadius());
    CDoublePoint a{400, -300};
    CDoublePoint b = a;
    original.ApplyInverse(a);
    copy.ApplyInverse(b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}
