#include "engine/alignment/DistortionOptimizer.h"
#include "engine/alignment/DistortionOptimizerFullFish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Vantor {
namespace {

// The lens-calibration sample views: 800 x 600, 50 degrees across, and a lens that bends ideal
// rays by r_d = r_u (1 + k1 r_u²), r in focal lengths, with k1 = -0.08.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr double kSampleK1 = -0.08;

double SampleFocalLength()
{
    return kWidth / 2.0 / std::tan(25 * std::numbers::pi / 180);
}

// Four straight lines of the scene, as their ends on the ideal plane relative to the optical axis;
// each is marked at its ends and a little before its middle.
constexpr CDoublePoint kLineEnds[4][2] = {{{-350, -250}, {350, -230}},
                                          {{-340, 255}, {345, 240}},
                                          {{-360, -240}, {-330, 250}},
                                          {{350, -245}, {365, 250}}};
constexpr double kMarkedAt[3] = {0, 0.45, 1};

// The marked points as the lens shows them, with the optical axis `offset` pixels from the centre
// of the photograph.
CControlPointMatrix MarkedLines(double k1, CDoublePoint offset = {})
{
    const double f = SampleFocalLength();
    const CDoublePoint axis{kWidth / 2.0 + offset.x, kHeight / 2.0 + offset.y};
    CControlPointMatrix points(4, 3);
    for (uint32_t row = 0; row < 4; ++row) {
        const CDoublePoint a = kLineEnds[row][0];
        const CDoublePoint b = kLineEnds[row][1];
        for (uint32_t column = 0; column < 3; ++column) {
            const double t = kMarkedAt[column];
            const CDoublePoint ideal{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            const double ru = std::hypot(ideal.x, ideal.y) / f;
            const double bend = 1 + k1 * ru * ru;
            points.At(row, column) = {axis.x + ideal.x * bend, axis.y + ideal.y * bend};
        }
    }
    return points;
}

// The k1 of the model above that best matches a fitted distortion: the fitted table maps a
// photograph radius r_d to s r_u for some scale s, so r_d = α g + β g³ with g the table's value,
// α = 1 / s and β = k1 / (s³ f²), solved by least squares over the radii of the photograph.
double EquivalentK1(const CLensDistortion& fitted)
{
    CLensDistortion distortion;
    distortion.Assign(fitted);
    const CSmartPtr<const CInterpolBase> table = distortion.GetDirectInterpolation(kWidth / 2.0);
    if (!table) return 0;
    double gg = 0, g4 = 0, g6 = 0, gr = 0, g3r = 0;
    for (double r = 5; r <= 500; r += 5) {
        const double g = table->Interpolate(r);
        gg += g * g;
        g4 += g * g * g * g;
        g6 += g * g * g * g * g * g;
        gr += g * r;
        g3r += g * g * g * r;
    }
    const double det = gg * g6 - g4 * g4;
    const double alpha = (gr * g6 - g4 * g3r) / det;
    const double beta = (gg * g3r - g4 * gr) / det;
    const double f = SampleFocalLength();
    return beta * f * f / (alpha * alpha * alpha);
}

TEST(DistortionOptimizer, RecoversTheDistortionAndMisalignmentOfTheMarkedLines)
{
    // The integer coefficients resolve k1 to about 0.02 on these views; 0.01 tells the right
    // neighbour from the wrong ones.
    constexpr double kTolerance = 0.01;
    struct Case {
        double k1;
        CDoublePoint offset;
        bool checkMisalignment;
        int32_t horizontal;
        int32_t vertical;
    } cases[] = {
        {kSampleK1, {0, 0}, true, 0, 0},
        {kSampleK1, {24, 0}, true, 3, 0},   // 3 percent of 800
        {kSampleK1, {-16, 12}, true, -2, 2}, // -2 percent of 800, 2 percent of 600
        {0.05, {0, 0}, false, 0, 0},         // pincushion; its weaker bend places the centre less surely
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k1 " << c.k1 << " offset " << c.offset.x << ", " << c.offset.y);
        const CControlPointMatrix points = MarkedLines(c.k1, c.offset);
        CDistortionOptimizer optimizer(kWidth, kHeight);
        const double cost = optimizer.Optimize(points, nullptr);
        EXPECT_GT(cost, 12 - 1e-4);
        EXPECT_LE(cost, 12 + 1e-12);
        EXPECT_NEAR(EquivalentK1(optimizer.GetLensDistortion()), c.k1, kTolerance);
        if (c.checkMisalignment) {
            EXPECT_EQ(optimizer.GetLensMisalignment().GetHorizontal(), c.horizontal);
            EXPECT_EQ(optimizer.GetLensMisalignment().GetVertical(), c.vertical);
        }
    }
}

TEST(DistortionOptimizer, LinesAlreadyStraightGiveTwelveAndNoDistortion)
{
    CControlPointMatrix points(4, 3);
    const CDoublePoint rows[4][3] = {{{100, 100}, {200, 150}, {300, 200}},
                                     {{50, 500}, {400, 520}, {750, 540}},
                                     {{80, 40}, {90, 300}, {100, 560}},
                                     {{700, 30}, {650, 330}, {600, 630}}};
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 3; ++c) points.At(r, c) = rows[r][c];
    }
    CDistortionOptimizer optimizer(kWidth, kHeight);
    EXPECT_EQ(optimizer.Optimize(points, nullptr), 12);
    EXPECT_TRUE(optimizer.GetLensDistortion().IsNull());
    EXPECT_TRUE(optimizer.GetLensMisalignment().IsNull());
}

TEST(DistortionOptimizer, ThePointWhereTwoLinesMeetMayBeMarkedOnBoth)
{
    CControlPointMatrix points = MarkedLines(kSampleK1);
    points.At(2, 0) = points.At(0, 0); // the top-left corner closes both the top and the left line
    CDistortionOptimizer optimizer(kWidth, kHeight);
    const double cost = optimizer.Optimize(points, nullptr);
    EXPECT_LT(cost, kDistortionFitUnusable);
    EXPECT_GT(cost, 11.9);
    EXPECT_FALSE(optimizer.GetLensDistortion().IsNull());
}

// Cost of a rectilinear fit with its best at K2 = 7 and everything else 0; remembers the K2 values
// tried while K1 and K3 could not yet move.
class CSeventhOddK2 : public CDistortionOptimizer {
public:
    CSeventhOddK2() : CDistortionOptimizer(kWidth, kHeight) {}

    double GetCost(const COptimVariableList& variables) override
    {
        if (m_k1Variable->GetStep() == 0) firstRunK2.push_back(variables[1]->GetValue());
        double cost = 0;
        const double best[5] = {0, 7, 0, 0, 0};
        for (size_t i = 0; i < 5; ++i) cost -= std::pow(variables[i]->GetValue() - best[i], 2);
        return cost;
    }

    std::vector<double> firstRunK2;
};

TEST(DistortionOptimizer, AnOddK2IsReachedInTheSecondSearch)
{
    CSeventhOddK2 optimizer;
    EXPECT_EQ(optimizer.Optimize(MarkedLines(kSampleK1), nullptr), 0);
    ASSERT_FALSE(optimizer.firstRunK2.empty());
    for (double k2 : optimizer.firstRunK2) EXPECT_EQ(std::fmod(k2, 2.0), 0) << k2;
    EXPECT_EQ(optimizer.GetLensDistortion().GetK2(), 7);
    EXPECT_EQ(optimizer.GetLensDistortion().GetK1(), 0);
    EXPECT_EQ(optimizer.GetLensDistortion().GetK3(), 0);
}

TEST(DistortionOptimizer, UnusablePointsAreReportedAndChangeNothing)
{
    struct Case {
        const char* what;
        uint32_t rows;
        uint32_t columns;
        int32_t width;
        void (*spoil)(CControlPointMatrix&);
    } cases[] = {
        {"first and third point of a line 1e-5 apart", 4, 3, kWidth,
         [](CControlPointMatrix& m) { m.At(1, 2) = m.At(1, 0) + CDoublePoint{1e-5, 0}; }},
        {"two equal points on one line", 4, 3, kWidth, [](CControlPointMatrix& m) { m.At(3, 1) = m.At(3, 2); }},
        {"a coordinate that is not a number", 4, 3, kWidth, [](CControlPointMatrix& m) { m.At(0, 1).y = NAN; }},
        {"an infinite coordinate", 4, 3, kWidth, [](CControlPointMatrix& m) { m.At(2, 2).x = INFINITY; }},
        {"three lines", 3, 3, kWidth, nullptr},
        {"two points a line", 4, 2, kWidth, nullptr},
        {"no lines", 0, 3, kWidth, nullptr},
        {"a photograph without pixels", 4, 3, 0, nullptr},
    };
    const CControlPointMatrix marked = MarkedLines(kSampleK1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CControlPointMatrix points(c.rows, c.columns);
        for (uint32_t r = 0; r < c.rows; ++r) {
            for (uint32_t k = 0; k < c.columns; ++k) points.At(r, k) = marked.At(r, k);
        }
        if (c.spoil) c.spoil(points);

        std::unique_ptr<CDistortionOptimizerBase> optimizers[2] = {
            std::make_unique<CDistortionOptimizer>(c.width, kHeight),
            std::make_unique<CDistortionOptimizerFullFish>(c.width, kHeight)};
        for (const auto& optimizer : optimizers) {
            EXPECT_EQ(optimizer->Optimize(points, nullptr), kDistortionFitUnusable);
            EXPECT_TRUE(optimizer->GetLensDistortion().IsNull());
            EXPECT_TRUE(optimizer->GetLensMisalignment().IsNull());
        }
        const CDistortionOptimizerFullFish fisheye(c.width, kHeight);
        CDistortionOptimizerFullFish used(c.width, kHeight);
        used.Optimize(points, nullptr);
        EXPECT_EQ(used.GetFocalLength(), fisheye.GetFocalLength());
    }
}

} // namespace
} // namespace Vantor
