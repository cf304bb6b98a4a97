#include "engine/stitching/positioning/LensAndImagePositionOptimizer.h"

#include "FlagRowTesting.h"
#include "SampleTruthTesting.h"
#include "engine/alignment/GreatCircle.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/warps/Warp.h"
#include "testing/Samples.h"

#include <array>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Vantor::Execution {
namespace {

using namespace ::FlagRowTesting;

using namespace ::SampleTruthTesting;

// Stops the project after a number of progress reports.
class CStopAfter : public IProgressNotifier {
public:
    CStopAfter(CProject& project, int reports) : m_project(project), m_left(reports) {}
    bool SetProgress(double) override
    {
        if (m_left-- <= 0) m_project.Terminate(kTerminatedByUser);
        return !m_project.IsTerminated();
    }

private:
    CProject& m_project;
    int m_left;
};

class LensAndImagePositionOptimizerTest : public CFlagRowTest {
protected:
    // A row of the set's first count views seen through a wrong starting lens, with flags made from
    // the truth: ideal rays of a grid over each view's right part, bent by the set's distortion in
    // both images of the junction.
    bool BuildFromTruth(const std::string& set, size_t count)
    {
        if (!ReadTruth(set, truth)) return false;
        nextFlag = 0;
        Build(count, {.width = truth.width, .height = truth.height, .fieldOfView = 70});
        const double w = truth.width;
        const double h = truth.height;
        const double f = w / 2 / std::tan(truth.fieldOfView / 2 * M_PI / 180);
        auto photograph = [&](double x, double y) { // focal units, y down, to pixels with y upward
            const double bend = 1 + truth.k1 * (x * x + y * y);
            return CDoublePoint{w / 2 + f * x * bend, h / 2 - f * y * bend};
        };
        for (size_t i = 1; i < count; ++i) {
            const CMatrix3 a = ViewRotation(truth.views[i - 1]);
            const CMatrix3 b = ViewRotation(truth.views[i]);
            for (double u : {0.6, 0.7, 0.8, 0.9, 0.97})
                for (double v : {0.04, 0.27, 0.5, 0.73, 0.96}) {
                    const std::array<double, 3> ray{(u * w - w / 2) / f, (v * h - h / 2) / f, 1};
                    std::array<double, 3> world{};
                    std::array<double, 3> inB{};
                    for (int r = 0; r < 3; ++r)
                        for (int k = 0; k < 3; ++k) world[r] += a[r][k] * ray[k];
                    for (int r = 0; r < 3; ++r)
                        for (int k = 0; k < 3; ++k) inB[r] += b[k][r] * world[k];
                    if (inB[2] <= 0) continue;
                    const CDoublePoint first = photograph(ray[0], ray[1]);
                    const CDoublePoint second = photograph(inB[0] / inB[2], inB[1] / inB[2]);
                    if (Inside(first) && Inside(second)) AddFlag(i - 1, first, i, second);
                }
        }
        return true;
    }

    CLens& Lens() { return *context->GetWarp()->GetLens(); }

    STruth truth;
};

TEST_F(LensAndImagePositionOptimizerTest, LensVariablesComeFirstAndBindTheRunLens)
{
    Build(3, {});
    CLensAndImagePositionOptimizer optimizer(*context, 0xF0F);
    const char* names[] = {"lens", "f", "K2", "HC", "VC"};
    for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(optimizer.GetVariables()[i]->GetName(), names[i]) << i;
    EXPECT_EQ(optimizer.GetVariables()[5], optimizer.GetCommonTilt());
    optimizer.GetK2()->SetValue(7);
    optimizer.GetVerticalCentre()->SetValue(-3);
    optimizer.GetFocal()->SetValue(18);
    EXPECT_EQ(Lens().GetDistortion().GetK2(), 7);
    EXPECT_EQ(Lens().GetMisalignment().GetVertical(), -3);
    EXPECT_NEAR(Lens().GetFieldOfView(), 90, 1e-9); // 18 mm on a 36 mm frame
    EXPECT_FALSE(Lens().IsUnchanged());
}

TEST_F(LensAndImagePositionOptimizerTest, SolutionListKeepsTheBestDistinctCandidates)
{
    Build(3, {});
    CLensAndImagePositionOptimizer optimizer(*context, 0xF0F);
    optimizer.SetupRectilinear(); // K2 step 4
    auto costs = [&] {
        std::vector<double> found;
        for (const COptimSolution& solution : optimizer.GetSolutions()) found.push_back(solution.cost);
        return found;
    };
    EXPECT_TRUE(optimizer.AddSolution(5));
    EXPECT_FALSE(optimizer.AddSolution(5.005)); // same values, cost within 0.01
    optimizer.GetK2()->SetValue(3);             // within K2's step of the held one
    EXPECT_FALSE(optimizer.AddSolution(5.005));
    optimizer.GetK2()->SetValue(5); // differs by more than the step
    EXPECT_TRUE(optimizer.AddSolution(5.005));
    optimizer.GetK2()->SetValue(-20);
    EXPECT_TRUE(optimizer.AddSolution(2));
    optimizer.GetK2()->SetValue(20);
    EXPECT_TRUE(optimizer.AddSolution(9));
    EXPECT_EQ(costs(), (std::vector<double>{2, 5, 5.005, 9}));
    // Full at four: only a cheaper candidate than the worst enters, and the worst drops out.
    optimizer.GetK2()->SetValue(40);
    EXPECT_FALSE(optimizer.AddSolution(9));
    EXPECT_TRUE(optimizer.AddSolution(3));
    EXPECT_EQ(costs(), (std::vector<double>{2, 3, 5, 5.005}));
    EXPECT_EQ(optimizer.GetBestRectilinearCost(), 2);
    EXPECT_EQ(optimizer.GetBestFisheyeCost(), DBL_MAX);

    // A list held to no entries still takes its first candidate.
    CLensAndImagePositionOptimizer empty(*context, 0xF0F);
    empty.SetMaxSolutions(0);
    EXPECT_TRUE(empty.AddSolution(1));
    EXPECT_EQ(empty.GetSolutions().size(), 1u);
}

TEST_F(LensAndImagePositionOptimizerTest, KeepSolutionsOfTypeDropsTheOtherType)
{
    Build(3, {});
    CLensAndImagePositionOptimizer optimizer(*context, 0xF0F);
    optimizer.SetupFisheye();
    optimizer.AddSolution(10);
    optimizer.SetupRectilinear();
    optimizer.AddSolution(40);
    optimizer.GetK2()->SetValue(20);
    optimizer.AddSolution(45);
    EXPECT_EQ(optimizer.GetBestFisheyeCost(), 10);
    EXPECT_EQ(optimizer.GetBestRectilinearCost(), 40);
    EXPECT_EQ(optimizer.KeepSolutionsOfType(0), 2u);
    EXPECT_EQ(optimizer.GetSolutions().front().cost, 40);
    EXPECT_EQ(optimizer.KeepSolutionsOfType(1), 0u);
}

TEST_F(LensAndImagePositionOptimizerTest, ScanWindowHoldsTheJunctionsOfLargestFlagSpread)
{
    struct SCase {
        std::vector<double> spreads; // of junctions 1 .. count - 1; 0 adds no flags
        uint32_t start;
        uint32_t length;
    } cases[] = {
        {{5, 1, 9, 8, 2}, 2, 3},
        {{0, 0, 0, 0, 0}, 0, 3},
        {{4, 4, 4}, 0, 3}, // ties keep the first
        {{3, 7}, 0, 3},    // three images: all of them
        {{6}, 0, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.spreads.size());
        nextFlag = 0;
        Build(c.spreads.size() + 1, {});
        // Two flags at x = 100 ± s / 4 in both images spread s in all.
        for (size_t i = 1; i <= c.spreads.size(); ++i)
            if (c.spreads[i - 1] > 0)
                for (double side : {-1.0, 1.0}) {
                    const CDoublePoint at{100 + side * c.spreads[i - 1] / 4, 75};
                    AddFlag(i - 1, at, i, at);
                }
        if (c.spreads[0] > 0) {
            EXPECT_NEAR(ComputeFlagSpread(*context, *images[0], *images[1]), c.spreads[0], 1e-12);
        }
        CLensAndImagePositionOptimizer optimizer(*context, 0xF0F);
        optimizer.SelectScanWindow();
        EXPECT_EQ(optimizer.GetWindowStart(), c.start);
        EXPECT_EQ(optimizer.GetWindowLength(), c.length);
    }
}

// Records the K2 value and phase of every local search that starts over the first list.
class CScanRecorder : public CLensAndImagePositionOptimizer {
public:
    using CLensAndImagePositionOptimizer::CLensAndImagePositionOptimizer;
    void Trace(const char* format, ...) override
    {
        if (std::string(format) == "\n >>>Phase 1 (initial optimization values)")
            visited.push_back({GetPhase(), Lens().GetDistortion().GetK2()});
    }
    CLens& Lens() const { return GetLens(); }
    std::vector<std::pair<int32_t, int32_t>> visited;
};

TEST_F(LensAndImagePositionOptimizerTest, ScansVisitTheK2GridAroundEachCandidate)
{
    Build(3, {});
    using CVisits = std::vector<std::pair<int32_t, int32_t>>;
    {
        SCOPED_TRACE("phase 1, rectilinear: -48 .. 48 by 4");
        CScanRecorder optimizer(*context, 0x30F);
        optimizer.RunPhase1(nullptr);
        CVisits expected;
        for (int32_t k2 = -48; k2 <= 48; k2 += 4) expected.push_back({1, k2});
        EXPECT_EQ(optimizer.visited, expected);
        EXPECT_EQ(optimizer.GetK2()->GetValue(), 0); // back where it was
    }
    {
        SCOPED_TRACE("phase 2 from K2 -48 after a scan by 4: -50 .. -45");
        CScanRecorder optimizer(*context, 0x30F);
        optimizer.SetupRectilinear();
        optimizer.GetK2()->SetValue(-48);
        optimizer.AddSolution(1);
        optimizer.RunPhase2(nullptr);
        CVisits expected;
        for (int32_t k2 = -50; k2 <= -45; ++k2) expected.push_back({2, k2});
        EXPECT_EQ(optimizer.visited, expected);
        EXPECT_EQ(optimizer.GetSolutions().size(), 1u);
    }
    {
        SCOPED_TRACE("without K2 one search per setup");
        CScanRecorder optimizer(*context, 0xA0F);
        optimizer.GetK2()->SetValue(0); // the run lens is shared with the blocks above
        optimizer.RunPhase1(nullptr);
        EXPECT_EQ(optimizer.visited, (CVisits{{1, 0}, {1, 0}}));
    }
}

TEST_F(LensAndImagePositionOptimizerTest, LensAndPositionsOfTheTruthAreRecovered)
{
    // The lens's K2 keeps the radius of half the larger side fixed, so a truth with distortion is
    // matched with a slightly wider field of view: path-lens (50°, k1 = -0.08) gives about 50.7°
    // and K2 about +3.
    struct SCase {
        const char* set;
        size_t count;
        uint32_t flags;
        double fieldOfView;
        double fieldOfViewTolerance;
        int32_t k2;
        int32_t k2Tolerance;
    } cases[] = {
        {"path-row", 4, 0xF0F, 40, 0.05, 0, 0},
        {"path-lens", 2, 0xF01, 50.7, 0.1, 3, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.set);
        if (!BuildFromTruth(c.set, c.count)) QUILVANT_SAMPLES_MISSING("no sample truth");
        Lens().GetDistortion().SetK2(-20);
        CLensAndImagePositionOptimizer optimizer(*context, c.flags);
        optimizer.Run(nullptr);
        ASSERT_EQ(optimizer.GetSolutions().size(), 1u);
        EXPECT_EQ(optimizer.GetPhase(), 4);
        EXPECT_EQ(Lens().GetType(), ELensType::Rectilinear);
        EXPECT_NEAR(Lens().GetFieldOfView(), c.fieldOfView, c.fieldOfViewTolerance);
        EXPECT_NEAR(Lens().GetDistortion().GetK2(), c.k2, c.k2Tolerance);
        // The images stand where the solution puts them: its cost is the cost of the placement.
        EXPECT_NEAR(optimizer.GetCost(2.0), optimizer.GetSolutions().front().cost,
                    1e-6 * (1 + optimizer.GetSolutions().front().cost));
        for (size_t i = 1; i < images.size(); ++i)
            EXPECT_NEAR(Centre(i).x - Centre(i - 1).x, truth.views[i].yaw - truth.views[i - 1].yaw, 0.2) << i;
    }
}

TEST_F(LensAndImagePositionOptimizerTest, FisheyeSearchStaysWithinItsBounds)
{
    // A rectilinear truth searched as a fisheye only: the focal length runs into the fisheye range
    // and stops there; K2 leaves the fisheye grid (-12 .. 12) by at most one in each of the two
    // scans around the candidates.
    if (!BuildFromTruth("path-row", 3)) QUILVANT_SAMPLES_MISSING("no sample truth");
    Lens().SetType(ELensType::FullFrameFisheye);
    CLensAndImagePositionOptimizer optimizer(*context, 0x70F);
    optimizer.Run(nullptr);
    EXPECT_EQ(Lens().GetType(), ELensType::FullFrameFisheye);
    const double focal = optimizer.GetFocal()->GetValue();
    EXPECT_GE(focal, 13 - 1e-6);
    EXPECT_LE(focal, 28 + 1e-6);
    EXPECT_GE(Lens().GetDistortion().GetK2(), -14);
    EXPECT_LE(Lens().GetDistortion().GetK2(), 14);
    EXPECT_LE(std::abs(Lens().GetMisalignment().GetHorizontal()), 8);
}

TEST_F(LensAndImagePositionOptimizerTest, StopDuringTheCoarseScanEndsTheRunWithoutApplyingACandidate)
{
    if (!BuildFromTruth("path-row", 4)) QUILVANT_SAMPLES_MISSING("no sample truth");
    CLensAndImagePositionOptimizer optimizer(*context, 0xF0F);
    CStopAfter stop(*project, 3);
    optimizer.Run(&stop);
    EXPECT_TRUE(project->IsTerminated());
    EXPECT_EQ(optimizer.GetPhase(), 1);
    // Phase 1 kept the candidates of its first three grid points (K2 -48, -44, -40); none was
    // applied: the stopped grid gave K2 back its value from before the scan.
    ASSERT_FALSE(optimizer.GetSolutions().empty());
    EXPECT_EQ(Lens().GetDistortion().GetK2(), 0);
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_FALSE(errors.HasWarnings());
}

} // namespace
} // namespace Vantor::Execution
