#include "engine/alignment/HomogeneousVector.h"
#include "engine/alignment/TransformMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace {

constexpr float kQuarterTurn = 1.5707963267948966f;

} // namespace

TEST(HomogeneousVector, NormalizeScalesTheDirectionAndKeepsW)
{
    CHomogeneousVector v{3, 0, -4, 7};
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0);
    EXPECT_FLOAT_EQ(v.z, -0.8f);
    EXPECT_EQ(v.w, 7);

    CHomogeneousVector zero{0, 0, 0, 2};
    zero.Normalize();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    EXPECT_EQ(zero.w, 2);
}

TEST(HomogeneousVector, SphericalCoordinatesRoundTrip)
{
    struct Case {
        float radius, azimuth, elevation;
    } cases[] = {{1, 0, 0}, {2, 1, 0.5f}, {5, -2.5f, -1.2f}, {0.5f, 3, 1.5f}};
    for (const Case& c : cases) {
        CHomogeneousVector v;
        v.SetFromSpherical(c.radius, c.azimuth, c.elevation);
        EXPECT_EQ(v.w, 1);
        float radius = 0, azimuth = 0, elevation = 0;
        v.GetSpherical(radius, azimuth, elevation);
        EXPECT_NEAR(radius, c.radius, 1e-5f);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5f);
        EXPECT_NEAR(elevation, c.elevation, 1e-4f);
    }

    CHomogeneousVector north;
    north.SetFromSpherical(1, 0, kQuarterTurn);
    EXPECT_NEAR(north.z, 1, 1e-7f);

    float radius = 1, azimuth = 1, elevation = 1;
    CHomogeneousVector{}.GetSpherical(radius, azimuth, elevation); // no direction: all 0, no NaN
    EXPECT_EQ(radius, 0);
    EXPECT_EQ(azimuth, 0);
    EXPECT_EQ(elevation, 0);
}

TEST(TransformMatrix, AxisRotationTurnsRowVectorsByTheAngle)
{
    CTransformMatrix m;
    m.SetAxisRotation(kQuarterTurn, CHomogeneousVector{0, 0, 1, 0});
    // A row vector times this matrix turns x into y: row 0 is the image of x.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-7f) << "element " << i;

    // The axis may have any length.
    CTransformMatrix longAxis;
    longAxis.SetAxisRotation(0.3f, CHomogeneousVector{0, 0, 2, 0});
    CTransformMatrix unitAxis;
    unitAxis.SetAxisRotation(0.3f, CHomogeneousVector{0, 0, 1, 0});
    EXPECT_EQ(longAxis.m, unitAxis.m);

    // About x by a quarter turn: y goes to z.
    CTransformMatrix aboutX;
    aboutX.SetAxisRotation(kQuarterTurn, CHomogeneousVector{3, 0, 0, 1});
    EXPECT_NEAR(aboutX.At(1, 2), 1, 1e-7f);
    EXPECT_NEAR(aboutX.At(2, 1), -1, 1e-7f);
    EXPECT_FLOAT_EQ(aboutX.At(0, 0), 1);
    EXPECT_EQ(aboutX.At(3, 3), 1);
}
