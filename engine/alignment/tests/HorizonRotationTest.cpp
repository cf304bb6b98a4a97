/*
 * Checks the matrices that level a panorama and the search that finds the levelling turn. Image
 * records hold a centre as a vector built from longitude, latitude, roll and radius; the tests
 * turn that vector and read the result back as spherical coordinates. The search works on rows of
 * such records through a rot and a pan variable, and hands back a matrix with a result code.
 * Angles go into the records in degrees, while GetSpherical gives radians, hence the conversions
 * before some comparisons.
 */
#include "engine/alignment/HorizonRotation.h"
#include "engine/alignment/HorizonSearch.h"
#include "engine/project/ImagePosition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vantor::Execution {
namespace {

CHomogeneousVector Turn(const CTransformMatrix& m, const CHomogeneousVector& v)
{
    return CTransformMatrix::Transform(m, v);
}

// Compares x, y and z only; w is left out and has to be checked separately where it matters.
void ExpectSameVector(const CHomogeneousVector& a, const CHomogeneousVector& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(TransformMatrixProducts, ProductTurnsLikeTheTwoFactorsInOrder)
{
    CTransformMatrix a;
    a.SetAxisRotation(0.4f, CHomogeneousVector{1, 2, 3, 1});
    CTransformMatrix b;
    b.SetAxisRotation(-1.1f, CHomogeneousVector{0, 1, -1, 1});
    const CHomogeneousVector v{3, -1, 2, 1};
    // Vectors are multiplied as rows, so in Multiply(a, b) the turn a acts first and b second.
    // Swapping the factors gives a different turn, because the two axes differ.
    ExpectSameVector(Turn(CTransformMatrix::Multiply(a, b), v), Turn(b, Turn(a, v)), 1e-5f);
    ExpectSameVector(Turn(IdentityTransform(), v), v, 0);

    CTransformMatrix shift = IdentityTransform();
    // With row vectors the translation sits in the last row: x becomes 3 + 5 = 8 and w stays 1.
    shift.At(3, 0) = 5; // the fourth row translates
    const CHomogeneousVector moved = Turn(shift, v);
    EXPECT_EQ(moved.x, 8);
    EXPECT_EQ(moved.w, 1);
}

TEST(HorizonRotation, RollIsKeptByTheIdentityAndFollowsATurnAboutTheImageAxis)
{
    for (const double roll : {0.0, 5.0, -37.5, 120.0}) {
        for (const double latitude : {0.0, 25.0, -60.0}) {
            const CHorizonImageRecord record = MakeHorizonImageRecord(70, latitude, roll, 1000);
            EXPECT_NEAR(GetRollAfterRotation(roll, record.vector, IdentityTransform()), roll, 1e-3);
        }
    }
    // Turning an image at longitude 0 about the x axis (its own viewing axis) only rolls it.
    const CHorizonImageRecord record = MakeHorizonImageRecord(0, 0, 10, 1);
    CTransformMatrix spin;
    spin.SetAxisRotation(float(20 * kHorizonDegreesToRadians), CHomogeneousVector{1, 0, 0, 1});
    const double turned = GetRollAfterRotation(10, record.vector, spin);
    // Only the size of the change is checked, not its direction: the roll may end at 30 or at -10.
    EXPECT_NEAR(std::fabs(turned - 10), 20, 1e-3);
}

TEST(HorizonRotation, FinalTurnBringsTheReferenceImageToAzimuthZero)
{
    // The first argument is neutral at -90, not at 0. The matrix must equal the identity exactly,
    // with no rounding left over.
    EXPECT_EQ(BuildHorizonRotation(-90, 0).m, IdentityTransform().m);
    const CHorizonImageRecord record = MakeHorizonImageRecord(130, 15, 0, 800);
    const CTransformMatrix turn = BuildFinalHorizonRotation(30, 12, record);
    // Azimuth starts at 1, so the check for 0 fails if GetSpherical leaves it unwritten.
    float radius = 0, azimuth = 1, elevation = 0;
    Turn(turn, record.vector).GetSpherical(radius, azimuth, elevation);
    EXPECT_NEAR(azimuth, 0, 1e-5);
    // A pure turn keeps lengths, so a radius other than 800 would reveal scaling or a shift in the
    // matrix.
    EXPECT_NEAR(radius, 800, 1e-2);
}

TEST(HorizonRotation, AttitudeTurnPlacesTheImageAtLongitudeZeroWithTheTiltAndRoll)
{
    CImagePosition position(6);
    position.SetCentre(CDoublePoint{-137, 22});
    position.SetRoll(-8);
    const CTransformMatrix turn = BuildAttitudeRotation(position, 10, 5, 500);
    // Describes the same image as the position above, with the same centre, roll and radius, so
    // its vector is the one the attitude turn has to bring to elevation 10 and roll 5.
    const CHorizonImageRecord record = MakeHorizonImageRecord(-137, 22, -8, 500);
    float radius = 0, azimuth = 1, elevation = 0;
    Turn(turn, record.vector).GetSpherical(radius, azimuth, elevation);
    EXPECT_NEAR(azimuth * kHorizonRadiansToDegrees, 0, 1e-3);
    EXPECT_NEAR(elevation * kHorizonRadiansToDegrees, 10, 1e-3);
    EXPECT_NEAR(GetRollAfterRotation(-8, record.vector, turn), 5, 1e-3);
}

std::vector<CHorizonImageRecord> EquatorRow(std::initializer_list<double> longitudes, double latitude = 0)
{
    std::vector<CHorizonImageRecord> row;
    for (const double longitude : longitudes) row.push_back(MakeHorizonImageRecord(longitude, latitude, 0, 1000));
    return row;
}

TEST(HorizonSearch, LevelCostIsZeroWithoutRotAndTheLevelRowIsNotTurned)
{
    CAlignHorizontallyInfo info;
    info.rows = {EquatorRow({0, 40, 80, 120}), EquatorRow({20, 60}, 30)};
    // The pointer returned by MakeCounted is gone after this statement, so the info has to hold a
    // reference of its own to keep the variable alive.
    info.rot = CSmartPtr<IOptimVariable>(MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, 0, -90, 90, 2).Get());
    info.pan = CSmartPtr<IOptimVariable>(MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, 0, -90, 90, 2).Get());
    for (const double pan : {-90.0, 0.0, 47.0}) {
        info.pan->SetValue(pan);
        // The list passed is empty because the cost reads rot and pan from the info itself. While
        // rot is 0, the pan makes no difference to level rows.
        EXPECT_NEAR(info.GetCost({}), 0, 1e-3);
    }
    info.rot->SetValue(10);
    EXPECT_GT(info.GetCost({}), 1000);

    CTransformMatrix turn;
    // The search starts from rot 10, left over from above, and must still come back to 0. Turned
    // says that the cost could guide the search, not that the matrix differs from the identity.
    ASSERT_EQ(FindHorizonRotation(info, 0, turn), EHorizonSearchResult::Turned);
    EXPECT_NEAR(info.rot->GetValue(), 0, 1e-9);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(turn.m[i], IdentityTransform().m[i], 1e-6);
}

TEST(HorizonSearch, CostWithoutInformationIsReportedFlatWithoutATurn)
{
    CAlignHorizontallyInfo info;
    // All three images share one centre, so every turn keeps them at equal height and the cost
    // cannot tell one turn from another.
    info.rows = {EquatorRow({25, 25, 25}, 40)};
    CTransformMatrix turn;
    // Spoils the matrix beforehand, to show that a flat result writes the identity instead of
    // leaving the output alone.
    turn.At(0, 1) = 7;
    EXPECT_EQ(FindHorizonRotation(info, 0, turn), EHorizonSearchResult::Flat);
    EXPECT_EQ(turn.m, IdentityTransform().m);
}

TEST(HorizonSearch, TwoImageRowIsLevelledByTheSmallestTurn)
{
    // Any turn that makes the chord between two centres horizontal levels them; the search must
    // take the smallest, not tip the row towards a pole.
    struct SCase {
        const char* name;
        double latitude;  // of the second image; the first is at (0, 0)
        double largestRot;
    } cases[] = {{"level", 0, 1e-6}, {"climbing", 8, 12}, {"falling", -20, 30}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAlignHorizontallyInfo info;
        info.rows = {{MakeHorizonImageRecord(0, 0, 0, 1000), MakeHorizonImageRecord(50, c.latitude, 0, 1000)}};
        CTransformMatrix turn;
        ASSERT_EQ(FindHorizonRotation(info, 0, turn), EHorizonSearchResult::Turned);
        // The test never sets rot, so the search has to supply the variable and leave the found
        // angle in it.
        EXPECT_LE(std::fabs(info.rot->GetValue()), c.largestRot);
        float radius = 0, azimuth = 0, first = 0, second = 0;
        Turn(turn, info.rows[0][0].vector).GetSpherical(radius, azimuth, first);
        Turn(turn, info.rows[0][1].vector).GetSpherical(radius, azimuth, second);
        // Both centres have radius 1000, so equal elevations mean equal heights and a horizontal
        // chord. The tolerance here is in radians, about 0.06 degrees.
        EXPECT_NEAR(first, second, 1e-3);
        // Keeps the row near the horizon: for the falling case neither a level row at 40 degrees
        // nor one close to a pole would pass, since the limit is 20.
        EXPECT_LE(std::fabs(first * kHorizonRadiansToDegrees), std::fabs(c.latitude) + 1e-3);
    }
}

} // namespace
} // namespace Vantor::Execution
