#include "engine/alignment/DistortionOptimizerFullFish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace Vantor {
namespace {

constexpr int32_t kWidth = 3000;
constexpr int32_t kHeight = 2000;
constexpr double kDegree = std::numbers::pi / 180;

struct CVector {
    double x, y, z;
};

CVector Cross(const CVector& a, const CVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

CVector Unit(const CVector& v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// A straight line of the scene: the direction of its middle (longitude, latitude), the heading it
// leaves in on the image (degrees from the x axis) and how far it is marked to either side.
struct CSceneLine {
    double longitude;
    double latitude;
    double heading;
    double spread;
};

constexpr CSceneLine kSceneLines[4] = {{5, 32, 8, 45}, {-4, -30, -6, 50}, {-55, 3, 84, 25}, {58, -2, 95, 25}};

// The lines as an undistorted equal-area fisheye of the given field of view shows them, with the
// optical axis `offset` pixels from the centre of the photograph.
CControlPointMatrix MarkedGreatCircles(double fieldOfView, CDoublePoint offset = {})
{
    const double f = std::max(kWidth, kHeight) / (4 * std::sin(fieldOfView / 4 * kDegree));
    CControlPointMatrix points(4, 3);
    for (uint32_t row = 0; row < 4; ++row) {
        const CSceneLine& line = kSceneLines[row];
        const CVector a{std::cos(line.latitude * kDegree) * std::sin(line.longitude * kDegree),
                        std::sin(line.latitude * kDegree),
                        std::cos(line.latitude * kDegree) * std::cos(line.longitude * kDegree)};
        const CVector heading{std::cos(line.heading * kDegree), std::sin(line.heading * kDegree), 0};
        const CVector b = Unit(Cross(Unit(Cross(a, heading)), a));
        const double marks[3] = {-line.spread, 0.1 * line.spread, line.spread};
        for (uint32_t column = 0; column < 3; ++column) {
            const double t = marks[column] * kDegree;
            const CVector d{a.x * std::cos(t) + b.x * std::sin(t), a.y * std::cos(t) + b.y * std::sin(t),
                            a.z * std::cos(t) + b.z * std::sin(t)};
            const double k = f * std::numbers::sqrt2 / std::sqrt(d.z + 1); // radius 2 f sin(angle / 2)
            points.At(row, column) = {kWidth / 2.0 + offset.x + d.x * k, kHeight / 2.0 + offset.y + d.y * k};
        }
    }
    return points;
}

TEST(DistortionOptimizerFullFish, StartsAtOneHundredAndEightyDegrees)
{
    const CDistortionOptimizerFullFish optimizer(kWidth, kHeight);
    EXPECT_NEAR(optimizer.GetFocalLength(), 1060.66017, 1e-5);
    EXPECT_NEAR(optimizer.GetFieldOfView(), 180, 1e-13);
}

TEST(DistortionOptimizerFullFish, RecoversFieldOfViewAndMisalignmentOfMarkedGreatCircles)
{
    // The focal length is searched in steps of L / 720 and trades a little against K1 and K3.
    constexpr double kFieldOfViewTolerance = 2;
    struct Case {
        CDoublePoint offset;
        int32_t horizontal;
        int32_t vertical;
    } cases[] = {{{0, 0}, 0, 0}, {{-60, 40}, -2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
        CDistortionOptimizerFullFish optimizer(kWidth, kHeight);
        const double cost = optimizer.Optimize(MarkedGreatCircles(140, c.offset), nullptr);
        EXPECT_GT(cost, 12 - 1e-4);
        EXPECT_NEAR(optimizer.GetFieldOfView(), 140, kFieldOfViewTolerance);
        EXPECT_EQ(optimizer.GetLensMisalignment().GetHorizontal(), c.horizontal);
        EXPECT_EQ(optimizer.GetLensMisalignment().GetVertical(), c.vertical);
        EXPECT_LE(std::abs(optimizer.GetLensDistortion().GetK1()), 4);
        EXPECT_LE(std::abs(optimizer.GetLensDistortion().GetK3()), 4);
        EXPECT_EQ(optimizer.GetLensDistortion().GetK2(), 0);
    }
}

TEST(DistortionOptimizerFullFish, ALineBeyondTheImageCircleDoesNotSpoilTheOthers)
{
    // Every point of the last line lies beyond twice any searched focal length from the centre, so
    // all three look straight back: a triangle without angles, which scores nothing.
    CControlPointMatrix points = MarkedGreatCircles(140);
    points.At(3, 0) = {kWidth / 2.0 + 9000, 900};
    points.At(3, 1) = {kWidth / 2.0 + 10000, 1000};
    points.At(3, 2) = {kWidth / 2.0 + 11000, 1200};
    CDistortionOptimizerFullFish optimizer(kWidth, kHeight);
    const double cost = optimizer.Optimize(points, nullptr);
    EXPECT_GT(cost, 9 - 1e-4);
    EXPECT_LE(cost, 9 + 1e-9);
    EXPECT_NEAR(optimizer.GetFieldOfView(), 140, 3);
}

// Records the points the search visits and scores them so that the best lies at the lowest
// horizontal misalignment and vertical 0, the shortest focal length and the largest K1.
class CRecordingFish : public CDistortionOptimizerFullFish {
public:
    CRecordingFish() : CDistortionOptimizerFullFish(kWidth, kHeight) {}

    struct CVisit {
        double focal, k1, k3, horizontal, vertical;
    };

    double GetCost(const COptimVariableList& v) override
    {
        visits.push_back({v[0]->GetValue(), v[1]->GetValue(), v[2]->GetValue(), v[3]->GetValue(), v[4]->GetValue()});
        const CVisit& p = visits.back();
        return 6 - 0.01 * p.horizontal - 0.01 * std::fabs(p.vertical) - 1e-5 * p.focal + 1e-3 * p.k1 -
               1e-3 * std::fabs(p.k3);
    }

    std::vector<CVisit> visits;
};

TEST(DistortionOptimizerFullFish, SearchesInThreeStagesAroundTheBestPoint)
{
    CRecordingFish optimizer;
    const double f0 = optimizer.GetFocalLength();
    const double step = kWidth / 720.0;
    optimizer.Optimize(MarkedGreatCircles(140), nullptr);

    const auto& visits = optimizer.visits;
    constexpr size_t kStage1 = 7 * 7 * 18;
    constexpr size_t kStage2 = 9 * 9 * 2 * 3; // horizontal -6 and -4 only, vertical -2, 0 and 2
    ASSERT_GE(visits.size(), kStage1 + kStage2 + 5 * 5 * 3 * 3 * 20);
    const size_t focalValues = (visits.size() - kStage1 - kStage2) / (5 * 5 * 3 * 3);
    EXPECT_TRUE(focalValues == 20 || focalValues == 21) << focalValues;
    EXPECT_EQ(visits.size(), kStage1 + kStage2 + 5 * 5 * 3 * 3 * focalValues);

    std::set<double> stage2Horizontal, stage3K1, stage3Horizontal;
    for (size_t i = 0; i < kStage1; ++i) {
        EXPECT_EQ(visits[i].k1, 0);
        EXPECT_EQ(visits[i].k3, 0);
    }
    for (size_t i = kStage1; i < kStage1 + kStage2; ++i) {
        EXPECT_EQ(visits[i].focal, f0);
        stage2Horizontal.insert(visits[i].horizontal);
    }
    for (size_t i = kStage1 + kStage2; i < visits.size(); ++i) {
        stage3K1.insert(visits[i].k1);
        stage3Horizontal.insert(visits[i].horizontal);
    }
    EXPECT_EQ(stage2Horizontal, (std::set<double>{-6, -4}));
    EXPECT_EQ(stage3K1, (std::set<double>{14, 15, 16, 17, 18}));
    EXPECT_EQ(stage3Horizontal, (std::set<double>{-7, -6, -5}));

    // The last stage is not held to the bounds of the variables.
    EXPECT_EQ(optimizer.GetLensDistortion().GetK1(), 18);
    EXPECT_EQ(optimizer.GetLensDistortion().GetK3(), 0);
    EXPECT_EQ(optimizer.GetLensMisalignment().GetHorizontal(), -7);
    EXPECT_EQ(optimizer.GetLensMisalignment().GetVertical(), 0);
    EXPECT_NEAR(optimizer.GetFocalLength(), f0 - 10 * step, 1e-9);
    EXPECT_GT(optimizer.GetFieldOfView(), 180); // shorter than the 180-degree focal length
}

} // namespace
} // namespace Vantor
