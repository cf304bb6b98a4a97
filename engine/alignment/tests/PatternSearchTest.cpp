#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

double Search(IOptimCostFunctor& cost, const COptimVariableList& variables, uint32_t& passes, uint32_t maxPasses,
              uint32_t maxMoves, uint32_t maxHalvings)
{
    return MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, variables, nullptr, maxMoves, maxHalvings);
}

} // namespace

TEST(PatternSearch, HalvingsBoundHowCloseAMinimumBetweenStepsIsApproached)
{
    // (x - 0.3)² from 0 with step 1: each halving offers a finer grid of trial points.
    struct Case {
        uint32_t halvings;
        double expected;
    } cases[] = {{0, 0}, {1, 0.5}, {2, 0.25}, {3, 0.25}, {4, 0.3125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halvings);
        COptimVariableList variables{Variable(0, -5, 5, 1)};
        CCountingCost cost([](const CPoint& p) { return (p[0] - 0.3) * (p[0] - 0.3); });
        uint32_t passes = 0;
        Search(cost, variables, passes, 100, 100, c.halvings);
        EXPECT_EQ(variables[0]->GetValue(), c.expected);
    }
}

TEST(PatternSearch, ImprovementRestoresTheFullStepAndMoveLimit)
{
    // Halved to 0.5 the search moves to 0.5; the next pass probes one full step away again.
    COptimVariableList variables{Variable(0, -5, 5, 1)};
    CCountingCost cost([](const CPoint& p) { return (p[0] - 0.3) * (p[0] - 0.3); });
    uint32_t passes = 0;
    Search(cost, variables, passes, 100, 100, 1);
    const std::vector<CPoint> expected{{0}, {1}, {-1}, {0.5}, {-0.5}, {1}, {1.5}, {-0.5}, {1}, {0}};
    EXPECT_EQ(cost.points, expected);
    EXPECT_EQ(passes, 3u);

    // Neither variable improves with full steps from (0, 0). Halved, x moves to 0.5, where y's
    // best lies at 2, four half steps away; the halved pass allows y two moves only.
    COptimVariableList coupled{Variable(0, -5, 5, 1), Variable(0, -5, 5, 1)};
    CCountingCost valley([](const CPoint& p) {
        return 100 * (p[0] - 0.5) * (p[0] - 0.5) + (p[1] - 4 * p[0]) * (p[1] - 4 * p[0]);
    });
    Search(valley, coupled, passes, 2, 100, 1);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(ValuesOf(coupled), (CPoint{0.5, 1}));
}

TEST(PatternSearch, MoveLimitCapsTheMovesOfOneVariableInOnePass)
{
    for (uint32_t moves : {0u, 1u, 3u, 1000u}) {
        SCOPED_TRACE(moves);
        COptimVariableList variables{Variable(0, 0, 10, 1)};
        CCountingCost cost([](const CPoint& p) { return -p[0]; });
        uint32_t passes = 0;
        Search(cost, variables, passes, 1, moves, 0);
        EXPECT_EQ(variables[0]->GetValue(), std::min(moves, 10u));
        // One probe (down is the bound itself), then one cost per move except one that reaches the bound.
        EXPECT_EQ(cost.Evaluations(), 2 + std::min(moves, 9u));
    }
}

TEST(PatternSearch, ZeroCostEndsOnceAPassStartsAtZeroAndTheMinimumPassesAreDone)
{
    struct Case {
        uint32_t minimumPasses;
        uint32_t passes;
    } cases[] = {{0, 1}, {1, 1}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimumPasses);
        COptimVariableList variables{Variable(2, -5, 5, 1)};
        CCountingCost cost([](const CPoint& p) { return p[0] * p[0]; });
        uint32_t passes = c.minimumPasses;
        // Pass 0 reaches 0 from 4; pass 1 starts at 0 and, without halvings, converges.
        EXPECT_EQ(Search(cost, variables, passes, 100, 100, 0), 0.0);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(variables[0]->GetValue(), 0.0);
    }
}

TEST(PatternSearch, RunsOutOfPassesWithTheMaximumAsPassesDone)
{
    COptimVariableList variables{Variable(0, -100, 100, 1)};
    CCountingCost cost([](const CPoint& p) { return (p[0] - 50) * (p[0] - 50); });
    uint32_t passes = 0;
    Search(cost, variables, passes, 3, 4, 0);
    EXPECT_EQ(passes, 3u);
    EXPECT_EQ(variables[0]->GetValue(), 12.0); // three passes of four moves
}
