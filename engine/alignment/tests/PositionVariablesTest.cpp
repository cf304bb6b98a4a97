#include "engine/alignment/GreatCircle.h"
#include "engine/alignment/LensVariables.h"
#include "engine/alignment/PositionVariables.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantor;

namespace {

class CCodeLog : public ILensNotificationHandler {
public:
    void OnLensChanged(ELensNotification code) override { codes.push_back(code); }
    std::vector<ELensNotification> codes;
};

CImagePosition Spherical() { return CImagePosition(PT_PANORAMA_STITCHING_1_ROW); }

TEST(GreatCircleAngle, MeasuresArcsAndNeverGivesNaNForFinitePoints)
{
    struct SCase {
        CDoublePoint a, b;
        double angle;
    } cases[] = {
        {{0, 0}, {0, 0}, 0},
        {{0, 0}, {180, 0}, 180},
        {{10, 0}, {40, 0}, 30},
        {{0, -20}, {0, 25}, 45},
        {{37, 90}, {-120, 90}, 0},   // both at the pole
        {{350, 10}, {-10, 10}, 0},   // one place, longitudes 360 apart
        {{0, 45}, {180, 45}, 90},    // over the pole
    };
    for (const SCase& c : cases) {
        const double angle = GetGreatCircleAngle(c.a, c.b);
        ASSERT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.angle, 1e-6) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
}

TEST(PositionVariables, LongitudeAndLatitudeMoveTheCentreAndKeepTheirBounds)
{
    CImagePosition position = Spherical();
    position.SetCentre({20, 5});
    COptimLongitudeVariable longitude(position, 0.1);
    COptimLatitudeVariable latitude(position, 0.1);
    EXPECT_STREQ(longitude.GetName(), "p");
    EXPECT_STREQ(latitude.GetName(), "la");
    EXPECT_EQ(longitude.GetMin(), 0);
    EXPECT_EQ(longitude.GetMax(), 450);
    EXPECT_EQ(latitude.GetMin(), -55);
    EXPECT_EQ(latitude.GetMax(), 55);
    EXPECT_EQ(longitude.GetValue(), 20);
    EXPECT_EQ(latitude.GetValue(), 5);

    CCodeLog log;
    position.AddHandler(&log);
    longitude.SetValue(30);
    latitude.SetValue(-7);
    EXPECT_EQ(position.GetCentre(), CDoublePoint(30, -7));
    // Moves within 1e-8 change nothing and tell nobody.
    longitude.SetValue(30 + 5e-9);
    EXPECT_EQ(position.GetCentre().x, 30);
    EXPECT_EQ(log.codes, (std::vector<ELensNotification>{ELensNotification::Centre, ELensNotification::Centre}));

    // A tilt that follows the latitude moves with it.
    position.SetTiltLinkedToLatitude(true);
    latitude.SetValue(12);
    EXPECT_EQ(position.GetTilt(), 12);
    position.RemoveHandler(&log);
}

TEST(PositionVariables, DeltaTiltMovesItsImageAndTheLinkedOneRelativeToTheCommonTilt)
{
    auto run = MakeCounted<COptimRunContext>();
    CImagePosition position = Spherical();
    CImagePosition closing = Spherical();
    position.SetTilt(8);
    auto delta = MakeCounted<COptimDeltaTiltVariable>(run, 0, position, &closing);
    EXPECT_STREQ(delta->GetName(), "dt");
    EXPECT_EQ(delta->GetStep(), 0.1);
    EXPECT_EQ(delta->GetValue(), 8);

    run->SetCommonTilt(60);
    EXPECT_EQ(delta->GetValue(), -52);
    EXPECT_EQ(delta->GetMin(), -135);
    EXPECT_EQ(delta->GetMax(), 20);
    delta->SetValue(-5);
    EXPECT_EQ(position.GetTilt(), 55);
    EXPECT_EQ(closing.GetTilt(), 55);

    run->SetCommonTilt(0);
    EXPECT_EQ(delta->GetMin(), -75);
    EXPECT_EQ(delta->GetMax(), 75);
}

TEST(PositionVariables, DeltaRollMovesItsImageAndTheLinkedOneRelativeToTheCommonRoll)
{
    auto run = MakeCounted<COptimRunContext>();
    CImagePosition position = Spherical();
    CImagePosition closing = Spherical();
    auto delta = MakeCounted<COptimDeltaRollVariable>(run, 3, position, &closing);
    EXPECT_STREQ(delta->GetName(), "dr");
    EXPECT_EQ(delta->GetIndex(), 3u);
    run->SetCommonRoll(4);
    delta->SetValue(2);
    EXPECT_EQ(position.GetRoll(), 6);
    EXPECT_EQ(closing.GetRoll(), 6);
    EXPECT_EQ(delta->GetValue(), 2);
    EXPECT_EQ(delta->GetMin(), -19);
    EXPECT_EQ(delta->GetMax(), 15);
    run->SetCommonRoll(-10);
    EXPECT_EQ(delta->GetMin(), -15);
    EXPECT_EQ(delta->GetMax(), 25);
}

TEST(PositionVariables, CommonTiltMovesEveryMemberAndKeepsTheirDifferences)
{
    auto run = MakeCounted<COptimRunContext>();
    CImagePosition a = Spherical();
    CImagePosition b = Spherical();
    auto common = MakeCounted<COptimCommonTiltVariable>(run);
    auto first = MakeCounted<COptimDeltaTiltVariable>(run, 0, a);
    auto second = MakeCounted<COptimDeltaTiltVariable>(run, 1, b);
    common->AddMember(first);
    common->AddMember(second);
    first->SetValue(-4);
    second->SetValue(6);
    EXPECT_EQ(common->GetMin(), -71);
    EXPECT_EQ(common->GetMax(), 69);

    common->SetValue(10);
    EXPECT_EQ(common->GetValue(), 10);
    EXPECT_EQ(a.GetTilt(), 6);
    EXPECT_EQ(b.GetTilt(), 16);
    EXPECT_EQ(first->GetValue(), -4);
    EXPECT_EQ(second->GetValue(), 6);
    // Bounds of the common tilt do not follow T.
    EXPECT_EQ(common->GetMin(), -71);
}

TEST(PositionVariables, CommonRollBoundsAreRelativeToTheCurrentCommonRoll)
{
    auto run = MakeCounted<COptimRunContext>();
    CImagePosition a = Spherical();
    CImagePosition b = Spherical();
    auto common = MakeCounted<COptimCommonRollVariable>(run);
    auto first = MakeCounted<COptimDeltaRollVariable>(run, 0, a);
    auto second = MakeCounted<COptimDeltaRollVariable>(run, 1, b);
    common->AddMember(first);
    common->AddMember(second);
    first->SetValue(-4);
    second->SetValue(6);
    EXPECT_EQ(common->GetMin(), -11);
    EXPECT_EQ(common->GetMax(), 9);

    common->SetValue(5);
    EXPECT_EQ(a.GetRoll(), 1);
    EXPECT_EQ(b.GetRoll(), 11);
    EXPECT_EQ(common->GetMin(), -6);
    EXPECT_EQ(common->GetMax(), 14);
}

TEST(PositionVariables, BuildingARollOrTiltVariableResetsTheCommonValue)
{
    auto run = MakeCounted<COptimRunContext>();
    CImagePosition position = Spherical();
    position.SetRoll(3);
    position.SetTilt(7);
    auto roll = MakeCounted<COptimDeltaRollVariable>(run, 0, position);
    auto tilt = MakeCounted<COptimDeltaTiltVariable>(run, 0, position);
    run->SetCommonRoll(2);
    run->SetCommonTilt(5);
    EXPECT_EQ(roll->GetValue(), 1);
    EXPECT_EQ(tilt->GetValue(), 2);

    COptimRollVariable plainRoll(run, 1);
    EXPECT_EQ(run->GetCommonRoll(), 0);
    EXPECT_EQ(run->GetCommonTilt(), 5);
    EXPECT_EQ(roll->GetValue(), 3);
    COptimTiltVariable plainTilt(run, 1);
    EXPECT_EQ(run->GetCommonTilt(), 0);
    EXPECT_EQ(tilt->GetValue(), 7);

    EXPECT_STREQ(plainRoll.GetName(), "r");
    EXPECT_EQ(plainRoll.GetMin(), -15);
    EXPECT_EQ(plainRoll.GetMax(), 15);
    EXPECT_STREQ(plainTilt.GetName(), "t");
    EXPECT_EQ(plainTilt.GetMin(), -75);
    EXPECT_EQ(plainTilt.GetMax(), 75);
}

TEST(LensVariables, FocalLengthIsReadAndWrittenInMillimetresForA36mmFrame)
{
    CLens lens;
    lens.SetFieldOfView(60);
    COptimLensFocalVariable focal(lens, 20, 5, 100, 0.5);
    EXPECT_STREQ(focal.GetName(), "f");
    EXPECT_EQ(focal.GetMin(), 5);
    EXPECT_EQ(focal.GetMax(), 100);
    // 18 mm / tan(30 degrees).
    EXPECT_NEAR(focal.GetValue(), 18 / std::tan(M_PI / 6), 1e-9);
    focal.SetValue(18);
    EXPECT_NEAR(lens.GetFieldOfView(), 90, 1e-9);
    EXPECT_NEAR(focal.GetValue(), 18, 1e-9);
    // A focal too short for the type is clamped to the type's widest field of view.
    focal.SetValue(1);
    EXPECT_EQ(lens.GetFieldOfView(), lens.GetMaxFieldOfView());
}

TEST(LensVariables, LensTypeTakesOnlyExactKnownValues)
{
    CLens lens;
    COptimLensTypeVariable type(lens);
    EXPECT_STREQ(type.GetName(), "lens");
    EXPECT_EQ(type.GetKind(), EOptimVariableKind::Integer);
    EXPECT_EQ(type.GetMin(), 0);
    EXPECT_EQ(type.GetMax(), 1);
    EXPECT_EQ(type.GetStep(), 1);
    struct SCase {
        double value;
        ELensType type;
        double readBack;
    } cases[] = {
        {1, ELensType::FullFrameFisheye, 1},
        {2, ELensType::CircularFisheye, 2},
        {1.5, ELensType::Rectilinear, 0},
        {2, ELensType::CircularFisheye, 2},
        {-1, ELensType::Rectilinear, 0},
        {0, ELensType::Rectilinear, 0},
    };
    for (const SCase& c : cases) {
        lens.SetUnchanged(true);
        type.SetValue(c.value);
        EXPECT_EQ(lens.GetType(), c.type) << c.value;
        EXPECT_EQ(type.GetValue(), c.readBack) << c.value;
        EXPECT_FALSE(lens.IsUnchanged());
    }
}

} // namespace
