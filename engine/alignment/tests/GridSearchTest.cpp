/*
 * Checks the exhaustive search over a grid of variable values and the plain walk over the same
 * grid. A counting cost or a recording visitor logs the variables' values at each call, so the
 * number and order of points can be compared exactly. The search ends with the best point left in
 * the variables, while the walk puts back the values it found there. A notifier that starts
 * refusing after a set number of calls stops either of them part-way.
 */
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

// Keeps a copy of the values at each call, because the walk changes the same variable objects from
// point to point and their state afterwards no longer tells where it has been.
class CRecordingVisit : public IOptimVisitFunctor {
public:
    void Call(const COptimVariableList& variables) override { points.push_back(ValuesOf(variables)); }
    std::vector<CPoint> points;
};

} // namespace

TEST(GridScan, VisitsEveryPointWithTheLastVariableFastest)
{
    struct Case {
        const char* name;
        // The arguments are value, minimum, maximum and step. A range holds 1 + floor((max - min)
        // / step) points: -90 to 90 by 2 gives 91, and two such variables give 91 * 91 = 8281.
        // Step 0 means one point at the minimum, so the variable that starts at 5 is held at 1.
        COptimVariableList variables;
        size_t points;
        std::vector<CPoint> first; // the first grid points after the seed
    } cases[] = {
        {"one angle", {Variable(0, -90, 90, 2)}, 91, {{-90}, {-88}, {-86}}},
        {"two angles", {Variable(0, -90, 90, 2), Variable(0, -90, 90, 2)}, 8281, {{-90, -90}, {-90, -88}}},
        {"range not whole in steps", {Variable(0, 0, 1, 0.3)}, 4, {{0}, {0.3}, {0.6}, {0.8999999999999999}}},
        {"a variable not searched", {Variable(5, 1, 2, 0), Variable(0, 0, 1, 0.5)}, 3, {{1, 0}, {1, 0.5}, {1, 1}}},
        {"step longer than the range", {Variable(0, 0, 1, 4)}, 1, {{0}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCountingCost cost([](const CPoint&) { return 3.0; });
        EXPECT_EQ(MinimizeByGridScan(cost, kMinimize, c.variables, nullptr), 3.0);
        // Must be an ASSERT: the loop below indexes the logged points and would read past the end
        // of a shorter log.
        ASSERT_EQ(cost.Evaluations(), c.points + 1); // the seed, then every point
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(cost.points[i + 1], c.first[i]) << "point " << i;
        EXPECT_EQ(cost.points[0], cost.points[1]); // the seed is the first point
        // A flat cost keeps the earliest point: every variable at its minimum.
        for (const CSmartPtr<IOptimVariable>& variable : c.variables) EXPECT_EQ(variable->GetValue(), variable->GetMin());
    }
}

TEST(GridScan, FindsTheBestGridPointBySense)
{
    // No grid point hits (13, -31). The nearest x are 12 and 14 and the nearest y are -32 and -30,
    // each one off, so four points share the cost 2. The farthest corner is (-90, 90), with 103 *
    // 103 + 121 * 121 = 25250.
    const auto bowl = [](const CPoint& p) { return (p[0] - 13) * (p[0] - 13) + (p[1] + 31) * (p[1] + 31); };
    struct Case {
        int32_t mode;
        CPoint expected;
    } cases[] = {
        {kMinimize, {12, -32}},  // four points tie: the earliest in counter order wins
        {kMaximize, {-90, 90}},
        {2, {-90, -90}},         // any other mode never improves on the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        COptimVariableList variables{Variable(0, -90, 90, 2), Variable(0, -90, 90, 2)};
        CCountingCost cost(bowl);
        const double result = MinimizeByGridScan(cost, c.mode, variables, nullptr);
        EXPECT_EQ(ValuesOf(variables), c.expected);
        // The unknown mode also returns a real cost, that of the starting corner: 10609 + 3481 =
        // 14090.
        EXPECT_EQ(result, bowl(c.expected));
    }
}

TEST(GridScan, RefusesEmptyListsNegativeStepsAndInvertedBounds)
{
    struct Case {
        const char* name;
        // In the three cases with variables the first one is valid by itself, so the whole list
        // has to be checked before any value is written. In the last case each variable has about
        // 1e10 points, and their product of 1e20 exceeds a 64-bit count.
        COptimVariableList variables;
    } cases[] = {
        {"empty list", {}},
        {"negative step", {Variable(0, 0, 1, 0.5), Variable(0.5, 0, 1, -0.1)}},
        {"maximum below minimum", {Variable(0, 0, 1, 0.5), Variable(0.5, 1, 0, 0)}},
        {"too many points to count", {Variable(0, 0, 1, 1e-10), Variable(0, 0, 1, 1e-10)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPoint before = ValuesOf(c.variables);
        CCountingCost cost([](const CPoint&) { return 1.0; });
        EXPECT_EQ(MinimizeByGridScan(cost, kMinimize, c.variables, nullptr), DBL_MAX);
        EXPECT_EQ(cost.Evaluations(), 0u);
        EXPECT_EQ(ValuesOf(c.variables), before);

        CRecordingVisit visit;
        EnumerateGrid(visit, c.variables, nullptr);
        EXPECT_EQ(visit.points.size(), c.variables.empty() ? 1u : 0u); // an empty grid is one point
        EXPECT_EQ(ValuesOf(c.variables), before);
    }
}

TEST(GridScan, RefusingNotifierKeepsTheBestPointSoFar)
{
    for (size_t allowed : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(allowed);
        COptimVariableList variables{Variable(0, 0, 10, 1)};
        // The cost falls as the value grows, so each later point is better and the result shows
        // exactly how far the scan came.
        CCountingCost cost([](const CPoint& p) { return -p[0]; });
        CRefusingNotifier notifier(allowed);
        const double result = MinimizeByGridScan(cost, kMinimize, variables, &notifier);
        // The seed and the allowed points 0, 1, 2 were evaluated; 2 is the best of them.
        const double best = allowed == 0 ? 0 : 2;
        EXPECT_EQ(variables[0]->GetValue(), best);
        EXPECT_EQ(result, -best);
        EXPECT_EQ(cost.Evaluations(), allowed + 1);
        // The notifier is asked before each of the 11 points with the share already done. With
        // three calls allowed, the fourth, at 3 / 11, is the one refused.
        EXPECT_EQ(notifier.fractions.back(), allowed / 11.0);
    }
}

TEST(EnumerateGrid, CallsTheFunctorAtEveryPointThenRestoresTheValues)
{
    // The grid has 2 * 1 * 3 = 6 points. The second variable starts at -3, outside its own bounds
    // of 5 to 6, so restoring must write the old value back without clamping it.
    COptimVariableList variables{Variable(7, 0, 1, 1), Variable(-3, 5, 6, 0), Variable(0.25, 0, 1, 0.5)};
    CRecordingVisit visit;
    CRefusingNotifier notifier(100);
    EnumerateGrid(visit, variables, &notifier);
    const std::vector<CPoint> expected{{0, 5, 0}, {0, 5, 0.5}, {0, 5, 1}, {1, 5, 0}, {1, 5, 0.5}, {1, 5, 1}};
    EXPECT_EQ(visit.points, expected);
    // Progress is reported before each point, so the last fraction is 5 / 6 and 1 is not reported.
    EXPECT_EQ(notifier.fractions, (std::vector<double>{0, 1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0}));
    EXPECT_EQ(ValuesOf(variables), (CPoint{7, -3, 0.25}));

    CRefusingNotifier refusing(2);
    visit.points.clear();
    EnumerateGrid(visit, variables, &refusing);
    EXPECT_EQ(visit.points.size(), 2u);
    // A walk that was stopped restores the values just as a complete one does.
    EXPECT_EQ(ValuesOf(variables), (CPoint{7, -3, 0.25}));
}
