/*
 * Checks three optimisers against the same expectations: two gradient searches and a pattern
 * search, chosen by an enum and called through one wrapper. A test builds a list of bounded
 * variables and wraps a plain function in a cost that records its evaluations. The search moves
 * the variables in place, and the test then compares their values, the returned cost, the limit
 * and the turn count with a table. Variables and cost are rebuilt for each run, since a search
 * leaves its result in them. DBL_MAX is the cost reported when nothing was evaluated.
 */
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

enum class ESearch { Line, Bracketed, Pattern };

const char* NameOf(ESearch search)
{
    switch (search) {
    case ESearch::Line: return "line searches";
    case ESearch::Bracketed: return "bracketed line searches";
    case ESearch::Pattern: return "pattern search";
    }
    // The switch has no default, so a compiler can warn about an enumerator without a name; this
    // line covers values outside the enum.
    return "";
}

struct CResult {
    double cost;
    uint32_t maximum; // iterations or passes, after the call
    uint32_t count;   // iterations or passes done
};

// The pattern search runs with a minimum of 0 passes, 1000 moves and `halvings` halvings.
CResult RunSearch(ESearch search, IOptimCostFunctor& cost, int32_t mode, const COptimVariableList& variables,
            uint32_t maximum = 100000, IProgressNotifier* notifier = nullptr, uint32_t halvings = 20)
{
    // The searches take the limit and the count by reference, so both are handed over as fields of
    // the result. A limit of 0 goes in as a request for the default, and the caller reads the
    // computed one from `maximum`.
    CResult result{0, maximum, 0};
    switch (search) {
    case ESearch::Line:
        result.cost = MinimizeByLineSearches(cost, mode, result.maximum, result.count, variables, notifier);
        break;
    case ESearch::Bracketed:
        result.cost = MinimizeByBracketedLineSearches(cost, mode, result.maximum, result.count, variables, notifier);
        break;
    case ESearch::Pattern:
        result.cost =
            MinimizeByPatternSearch(cost, mode, result.maximum, result.count, variables, notifier, 1000, halvings);
        break;
    }
    return result;
}

// Smallest at (3, -1.3) with cost 0; the start (0, 0) costs 9 + 3.38 = 12.38. The y axis is twice
// as steep as x, so the slope at the start does not point straight at the minimum.
double Bowl(const CPoint& p)
{
    return (p[0] - 3) * (p[0] - 3) + 2 * (p[1] + 1.3) * (p[1] + 1.3);
}

// Smallest at (1, 1) with cost 0, at the end of the curved valley y = x². The start (-1, 1)
// already lies on the valley floor with cost 4, so a search has to follow the bend instead of
// heading straight for the goal.
double Rosenbrock(const CPoint& p)
{
    return (1 - p[0]) * (1 - p[0]) + 100 * (p[1] - p[0] * p[0]) * (p[1] - p[0] * p[0]);
}

} // namespace

TEST(GradientAndPatternSearches, FindTheOptimumOfKnownFunctionsWithinBounds)
{
    struct Case {
        const char* name;
        ESearch search;
        int32_t mode;
        double (*cost)(const CPoint&);
        CPoint start, min, max;
        double step;
        CPoint expected;
        // Largest allowed error per coordinate. It is 0 for the corner and flat cases: there the
        // result must be exactly the bound or the untouched start, not merely close to it.
        double tolerance;
    } cases[] = {
        // The gradient searches stop once a move is shorter than the step.
        {"bowl", ESearch::Line, kMinimize, Bowl, {0, 0}, {-10, -10}, {10, 10}, 0.01, {3, -1.3}, 0.005},
        {"bowl", ESearch::Bracketed, kMinimize, Bowl, {0, 0}, {-10, -10}, {10, 10}, 0.01, {3, -1.3}, 1e-4},
        {"bowl", ESearch::Pattern, kMinimize, Bowl, {0, 0}, {-10, -10}, {10, 10}, 0.01, {3, -1.3}, 1e-9},
        {"upturned bowl", ESearch::Line, kMaximize, [](const CPoint& p) { return -Bowl(p); }, {0, 0}, {-10, -10},
         {10, 10}, 0.01, {3, -1.3}, 0.005},
        {"upturned bowl", ESearch::Bracketed, kMaximize, [](const CPoint& p) { return -Bowl(p); }, {0, 0},
         {-10, -10}, {10, 10}, 0.01, {3, -1.3}, 1e-4},
        {"upturned bowl", ESearch::Pattern, kMaximize, [](const CPoint& p) { return -Bowl(p); }, {0, 0}, {-10, -10},
         {10, 10}, 0.01, {3, -1.3}, 1e-9},
        {"Rosenbrock", ESearch::Line, kMinimize, Rosenbrock, {-1, 1}, {-2, -2}, {2, 2}, 1e-5, {1, 1}, 0.005},
        {"Rosenbrock", ESearch::Bracketed, kMinimize, Rosenbrock, {-1, 1}, {-2, -2}, {2, 2}, 1e-5, {1, 1}, 0.005},
        {"Rosenbrock", ESearch::Pattern, kMinimize, Rosenbrock, {-1, 1}, {-2, -2}, {2, 2}, 1e-3, {1, 1}, 1e-5},
        // The minimum of y lies on its lower bound.
        {"edge", ESearch::Line, kMinimize, [](const CPoint& p) { return (p[0] - 1) * (p[0] - 1) + p[1]; }, {0, 3},
         {-5, 2}, {5, 5}, 0.01, {1, 2}, 0.005},
        {"edge", ESearch::Bracketed, kMinimize, [](const CPoint& p) { return (p[0] - 1) * (p[0] - 1) + p[1]; },
         {0, 3}, {-5, 2}, {5, 5}, 0.01, {1, 2}, 1e-4},
        {"edge", ESearch::Pattern, kMinimize, [](const CPoint& p) { return (p[0] - 1) * (p[0] - 1) + p[1]; },
         {0, 3}, {-5, 2}, {5, 5}, 0.01, {1, 2}, 1e-9},
        // A bowl whose minimum lies outside the box ends in the nearest corner.
        {"corner", ESearch::Line, kMinimize, Bowl, {0, 0}, {-1, 0}, {1, 1}, 0.01, {1, 0}, 0},
        {"corner", ESearch::Bracketed, kMinimize, Bowl, {0, 0.5}, {-1, 0}, {1, 1}, 0.01, {1, 0}, 0},
        {"corner", ESearch::Pattern, kMinimize, Bowl, {0, 0.5}, {-1, 0}, {1, 1}, 0.01, {1, 0}, 0},
        {"flat", ESearch::Line, kMinimize, [](const CPoint&) { return 7.0; }, {0.5, 3}, {-5, 2}, {5, 5}, 0.01,
         {0.5, 3}, 0},
        {"flat", ESearch::Bracketed, kMinimize, [](const CPoint&) { return 7.0; }, {0.5, 3}, {-5, 2}, {5, 5}, 0.01,
         {0.5, 3}, 0},
        {"flat", ESearch::Pattern, kMinimize, [](const CPoint&) { return 7.0; }, {0.5, 3}, {-5, 2}, {5, 5}, 0.01,
         {0.5, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " by " + NameOf(c.search));
        COptimVariableList variables;
        for (size_t i = 0; i < c.start.size(); ++i) variables.push_back(Variable(c.start[i], c.min[i], c.max[i], c.step));
        CCountingCost cost(c.cost);

        const CResult result = RunSearch(c.search, cost, c.mode, variables);

        const CPoint found = ValuesOf(variables);
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i], c.expected[i], c.tolerance) << "coordinate " << i;
            EXPECT_GE(found[i], c.min[i]);
            EXPECT_LE(found[i], c.max[i]);
        }
        EXPECT_EQ(result.cost, cost.At(found)); // the result is the cost of the point left behind
        EXPECT_LT(result.count, result.maximum); // ended by convergence
    }
}

TEST(GradientAndPatternSearches, FlatCostSpendsExactlyTheDocumentedEvaluations)
{
    // Two variables. Line searches: three iterations (the first two never settle) of 1 + 2 + 1
    // costs per variable. Bracketed: 1 at the start, then 1 slope per variable and iteration.
    // Pattern search with 3 halvings: 1 at the start, then 2 per variable in 4 passes.
    struct Case {
        ESearch search;
        size_t evaluations;
        uint32_t count;
    } cases[] = {{ESearch::Line, 24, 2}, {ESearch::Bracketed, 7, 2}, {ESearch::Pattern, 17, 3}};
    // The count is one less than the turns made, as the last turn finds nothing to improve and is
    // not counted. Line searches make 3 x 2 x 4 = 24 evaluations with count 2, bracketed ones 1 +
    // 3 x 2 = 7 with count 2, and the pattern search 1 + 4 x 2 x 2 = 17 with count 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.search));
        COptimVariableList variables{Variable(0.5, -5, 5, 0.01), Variable(3, 2, 5, 0.01)};
        CCountingCost cost([](const CPoint&) { return 7.0; });
        const CResult result = RunSearch(c.search, cost, kMinimize, variables, 100, nullptr, 3);
        EXPECT_EQ(result.cost, 7.0);
        EXPECT_EQ(cost.Evaluations(), c.evaluations);
        EXPECT_EQ(result.count, c.count);
        EXPECT_EQ(ValuesOf(variables), (CPoint{0.5, 3}));
    }
}

TEST(GradientAndPatternSearches, RefuseUnusableVariablesWithoutEvaluating)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double value, min, max, step;
        // The two kinds of search disagree in two rows. The pattern search tolerates a value up to
        // step / 1000 outside its bounds, so -0.0005 passes with step 1 while -0.002 does not. The
        // gradient searches skip the bounds of a variable whose step is 0, so the value 2 above a
        // maximum of 1 passes there.
        bool gradientRefuses, patternRefuses;
    } cases[] = {
        {"negative step", 0, -1, 1, -0.1, true, true},
        {"below the minimum within step / 1000", -0.0005, 0, 1, 1, true, false},
        {"below the minimum beyond step / 1000", -0.002, 0, 1, 1, true, true},
        {"above the maximum, not searched", 2, 0, 1, 0, false, true},
        {"above the maximum, searched", 1.05, 0, 1, 0.1, true, true},
        {"value not a number", nan, 0, 1, 0.1, true, true},
        {"step not a number", 0.5, 0, 1, nan, true, true},
    };
    for (const Case& c : cases) {
        for (ESearch search : {ESearch::Line, ESearch::Bracketed, ESearch::Pattern}) {
            SCOPED_TRACE(std::string(c.name) + " for " + NameOf(search));
            const bool refused = search == ESearch::Pattern ? c.patternRefuses : c.gradientRefuses;
            // The first variable is valid, so a refusal can come only from the second. The cost
            // ignores the second, so it has no reason to move when the list is accepted, while the
            // first can improve on its starting cost of 0.0625.
            COptimVariableList variables{Variable(0.25, 0, 1, 0.1), Variable(c.value, c.min, c.max, c.step)};
            CCountingCost cost([](const CPoint& p) { return (p[0] - 0.5) * (p[0] - 0.5); });

            // The limit 0 asks for the default. If it is still 0 after a refusal, the variables
            // were checked before the default was worked out.
            const CResult result = RunSearch(search, cost, kMinimize, variables, 0);

            if (refused) {
                EXPECT_EQ(result.cost, DBL_MAX);
                EXPECT_EQ(cost.Evaluations(), 0u);
                EXPECT_EQ(result.maximum, 0u); // the default is not computed
                EXPECT_EQ(result.count, 0u);
                EXPECT_EQ(variables[0]->GetValue(), 0.25);
            } else {
                EXPECT_LT(result.cost, 0.0625); // the cost of the start
                EXPECT_GT(result.maximum, 0u);
            }
            // NaN compares unequal even to itself, so the check below would fail for an untouched
            // value.
            if (std::isnan(c.value)) continue;
            EXPECT_EQ(variables[1]->GetValue(), c.value) << "never moved";
        }
    }
}

TEST(GradientAndPatternSearches, MaximumZeroIsReplacedByTheComputedDefault)
{
    // The gradient searches add sqrt(1 / step) to a distance and keep the result within 5..1000:
    // 0.5 + sqrt(1 / 0.25) = 2.5 becomes 5. The pattern search doubles the way to the farther
    // bound and divides by the step, without a lower limit: from 1 in 0..10 with step 3 that is 2
    // x 9 / 3 = 6.
    struct Case {
        ESearch search;
        double value, min, max, step;
        uint32_t expected;
    } cases[] = {
        {ESearch::Line, 50, 0, 100, 1, 51},      // 50 + sqrt(1 / 1)
        {ESearch::Bracketed, 50, 0, 100, 1, 51},
        {ESearch::Line, 0.5, 0, 1, 0.25, 5},     // 0.5 + 2, raised to 5
        {ESearch::Line, 0, 0, 1e6, 1, 1000},     // lowered to 1000
        {ESearch::Line, 0.5, 0, 1, 0, 5},        // nothing searched
        {ESearch::Pattern, 0, -2, 2, 0.1, 40},   // trunc(2 × 2 / 0.1)
        {ESearch::Pattern, 1, 0, 10, 3, 6},      // trunc(2 × 9 / 3)
        {ESearch::Pattern, 0.5, 0, 1, 0, 0},     // nothing searched: no pass at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.search));
        COptimVariableList variables{Variable(c.value, c.min, c.max, c.step)};
        CCountingCost cost([](const CPoint&) { return 1.0; });
        const CResult result = RunSearch(c.search, cost, kMinimize, variables, 0);
        EXPECT_EQ(result.maximum, c.expected);
        // Holds for the pattern search with 0 passes too, because it evaluates its start before
        // the first pass.
        EXPECT_EQ(result.cost, 1.0);
    }
}

TEST(GradientSearches, IntegerVariableTakesOneStepPerIterationPreferringUp)
{
    // A turn compares the current value with its two neighbours and moves by one at most. When
    // both neighbours are equally good the upper one wins, so from 0 the symmetric costs run up to
    // the bound 20 in 20 moves. One more turn finds no move, which makes 21 x 3 = 63 evaluations;
    // the turn at the bound costs three as well.
    struct Case {
        const char* name;
        int32_t mode;
        double (*cost)(const CPoint&);
        double expected;
        uint32_t iterations;
        size_t evaluations;
    } cases[] = {
        // Seven moves of one, then an iteration without a move; each iteration costs 1 + 2.
        {"towards 7", kMinimize, [](const CPoint& p) { return (p[0] - 7) * (p[0] - 7); }, 7, 7, 24},
        {"falling both ways moves up", kMinimize, [](const CPoint& p) { return -std::fabs(p[0]); }, 20, 20, 63},
        {"rising both ways moves up when maximising", kMaximize, [](const CPoint& p) { return std::fabs(p[0]); }, 20,
         20, 63},
        {"falling by less than 1e-9 stays", kMinimize, [](const CPoint& p) { return -1e-10 * std::fabs(p[0]); }, 0,
         0, 3},
        {"only down falls", kMinimize, [](const CPoint& p) { return p[0]; }, -20, 20, 63},
    };
    for (ESearch search : {ESearch::Line, ESearch::Bracketed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " by " + NameOf(search));
            COptimVariableList variables{Variable(0, -20, 20, 1, EOptimVariableKind::Integer)};
            CCountingCost cost(c.cost);
            const CResult result = RunSearch(search, cost, c.mode, variables, 100);
            EXPECT_EQ(variables[0]->GetValue(), c.expected);
            EXPECT_EQ(result.count, c.iterations);
            EXPECT_EQ(result.cost, cost.At({c.expected}));
            // The bracketed search evaluates its start once instead of once per turn.
            const size_t turns = c.iterations + 1;
            // For the case towards 7 there are 8 turns: 8 x 3 = 24 evaluations by line searches,
            // and 1 + 2 x 8 = 17 by the bracketed search.
            EXPECT_EQ(cost.Evaluations(), search == ESearch::Line ? c.evaluations : 1 + 2 * turns);
        }
    }
}

TEST(GradientAndPatternSearches, RefusingNotifierStopsWithTheBestSoFar)
{
    for (ESearch search : {ESearch::Line, ESearch::Bracketed, ESearch::Pattern}) {
        // The notifier also records the report it refuses, so 2 allowed reports leave three
        // fractions, 0, 1 / 50 and 2 / 50: the index of the turn divided by the limit. The search
        // stops before doing turn 2, and the count stays at 2.
        for (size_t allowed : {size_t{0}, size_t{2}}) {
            SCOPED_TRACE(std::string(NameOf(search)) + " after " + std::to_string(allowed) + " reports");
            COptimVariableList variables{Variable(0, -10, 10, 0.01), Variable(0, -10, 10, 0.01)};
            CCountingCost cost(Bowl);
            CRefusingNotifier notifier(allowed);

            const CResult result = RunSearch(search, cost, kMinimize, variables, 50, &notifier);

            const std::vector<double> expectedFractions =
                allowed == 0 ? std::vector<double>{0} : std::vector<double>{0, 1 / 50.0, 2 / 50.0};
            EXPECT_EQ(notifier.fractions, expectedFractions);
            EXPECT_EQ(result.count, allowed); // the index of the refused iteration or pass
            if (allowed == 0) {
                EXPECT_EQ(ValuesOf(variables), (CPoint{0, 0}));
                // Only the bracketed and the pattern search evaluate before their first report.
                EXPECT_EQ(result.cost, search == ESearch::Line ? DBL_MAX : Bowl({0, 0}));
                EXPECT_EQ(cost.Evaluations(), search == ESearch::Line ? 0u : 1u);
            } else {
                // The cost must belong to the point left in the variables, not to a trial point
                // that was tested and dropped.
                EXPECT_EQ(result.cost, Bowl(ValuesOf(variables)));
                EXPECT_LT(result.cost, Bowl({0, 0}));
            }
        }
    }
}

TEST(GradientAndPatternSearches, EmptyListEvaluatesAtMostOnce)
{
    // Line searches evaluate only while working on a variable, so an empty list gives them no cost
    // and DBL_MAX comes back, the same value as for a refusal. The other two evaluate the start
    // first and return its cost.
    struct Case {
        ESearch search;
        double cost;
        size_t evaluations;
    } cases[] = {{ESearch::Line, DBL_MAX, 0}, {ESearch::Bracketed, 4.0, 1}, {ESearch::Pattern, 4.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.search));
        CCountingCost cost([](const CPoint&) { return 4.0; });
        const CResult result = RunSearch(c.search, cost, kMinimize, {}, 0);
        EXPECT_EQ(result.cost, c.cost);
        EXPECT_EQ(cost.Evaluations(), c.evaluations);
        EXPECT_EQ(result.count, 0u);
    }
}

TEST(GradientSearches, VariableWithoutUsableSlopeStaysWhereItIs)
{
    // A cost that is not a number gives a slope that is not one either, and a range from 0.5 to
    // 0.5 leaves no second point to measure a slope with. In both situations the variable has to
    // keep its value.
    struct Case {
        const char* name;
        ESearch search;
        double (*cost)(const CPoint&);
        double min, max;
    } cases[] = {
        {"cost not a number", ESearch::Line, [](const CPoint&) { return std::numeric_limits<double>::quiet_NaN(); },
         0, 1},
        {"cost not a number", ESearch::Bracketed,
         [](const CPoint&) { return std::numeric_limits<double>::quiet_NaN(); }, 0, 1},
        {"empty range", ESearch::Bracketed, [](const CPoint&) { return 1.0; }, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " by " + NameOf(c.search));
        COptimVariableList variables{Variable(0.5, c.min, c.max, 0.1)};
        CCountingCost cost(c.cost);
        RunSearch(c.search, cost, kMinimize, variables, 10);
        EXPECT_EQ(variables[0]->GetValue(), 0.5);
        // A slope that is not a number must not slip into a trial position, even one that is later
        // discarded, so the recorded points are checked as well as the final value.
        for (const CPoint& point : cost.points) EXPECT_FALSE(std::isnan(point[0]));
    }
}
