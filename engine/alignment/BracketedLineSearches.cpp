// MinimizeByBracketedLineSearches: per variable a forward-difference slope and a line step whose
// factor is widened until the move is long enough and shortened until it is not too long.
#include "engine/alignment/Minimizers.h"
#include "engine/alignment/MinimizerSupport.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

// The largest double below 1e9.
constexpr double kLargestFactor = 999999999.9999999;
// One threshold for several tests: the cost tolerance, the distance from a bound, the smallest
// move worth trying, the smallest factor and the flattest usable slope.
constexpr double kTiny = 1e-9;

// Per variable for the length of one call.
struct CBracket {
    double factor;   // the slope is multiplied by this to give the move
    double shortest; // a shorter move is widened
    double longest;  // a longer move is shortened
};

struct CBracketedStep {
    double value;
    double cost;
    bool accepted;
};

// Expects the variable at x0 and cost to be the cost there. The variable is left at the last value
// tried, even when that was rejected, so the caller must set the final value. Changes to the
// bracket carry over to the variable's next turn.
CBracketedStep TakeBracketedStep(IOptimCostFunctor& functor, const COptimVariableList& variables,
                                 IOptimVariable& variable, bool maximise, double x0, double slope, double cost,
                                 CBracket& bracket)
{
    const double min = variable.GetMin();
    const double max = variable.GetMax();
    double x = 0;
    double d = 0;
    const auto candidate = [&] {
        // Minimising moves against the slope, maximising along it. d is the move after clamping:
        // x0 = 2, slope 3, factor 1 and a minimum of 0 give x = 0 and d = -2.
        x = ClampToBounds(maximise ? x0 + bracket.factor * slope : x0 - bracket.factor * slope, min, max);
        d = x - x0;
    };
    // A cost worse by up to 1e-9 still passes; a cost that is not a number fails both comparisons
    // and is rejected.
    const auto acceptable = [&](double f) { return maximise ? f >= cost - kTiny : f <= cost + kTiny; };

    candidate();
    // With a range of 10 the limits are 1 and 1.5, so a slope of 0.3 gives moves of 0.3, 0.6 and
    // 1.2, ending at factor 4. Widening stops at a bound, where clamping would keep the move from
    // growing.
    while (-bracket.shortest < d && d < bracket.shortest && bracket.factor < kLargestFactor && x > min + kTiny &&
           x < max - kTiny) {
        bracket.factor *= 2;
        candidate();
    }
    while (std::fabs(d) > bracket.longest && bracket.factor > kTiny) {
        bracket.factor /= 2;
        candidate();
    }

    CBracketedStep result{x0, cost, false};
    // A move too small to matter costs no evaluation: the result stays at x0 with the old cost and
    // is accepted at once.
    if (std::fabs(d) > kTiny) {
        result.value = x;
        variable.SetValue(x);
        result.cost = functor.Call(variables);
    }
    // Backtracks by halving until the cost is acceptable or the factor is used up. The shortest
    // length is halved too, otherwise the next turn would widen the move straight back to a length
    // that has just failed.
    while (!(result.accepted = acceptable(result.cost))) {
        if (bracket.factor <= kTiny) break;
        bracket.factor /= 2;
        bracket.shortest /= 2;
        candidate();
        result.value = x;
        variable.SetValue(x);
        result.cost = functor.Call(variables);
    }
    if (result.cost != cost) bracket.factor *= 2;
    return result;
}

} // namespace

// Improves one variable at a time and returns the cost at the values the variables are left with,
// or DBL_MAX if the input is refused. A maxIterations of 0 is replaced by the default, which the
// caller sees.
double MinimizeByBracketedLineSearches(IOptimCostFunctor& functor, int32_t mode, uint32_t& maxIterations,
                                       uint32_t& iterations, const COptimVariableList& variables,
                                       IProgressNotifier* notifier)
{
    iterations = 0;
    if (!AcceptGradientSearchInput(variables)) return DBL_MAX;
    if (maxIterations == 0) maxIterations = DefaultIterationCount(variables);

    const bool maximise = mode != kMinimize;
    const size_t count = variables.size();
    std::vector<double> previous(count);
    std::vector<CBracket> brackets(count);
    for (size_t i = 0; i < count; ++i) {
        IOptimVariable& variable = *variables[i];
        previous[i] = variable.GetValue();
        const double range = variable.GetMax() - variable.GetMin();
        brackets[i] = {1.0, 0.1 * range, 0.15 * range};
    }

    double cost = functor.Call(variables);
    for (uint32_t iteration = 0; iteration < maxIterations; ++iteration) {
        iterations = iteration;
        // When the notifier asks to stop, the variables keep the progress made so far and cost
        // matches them.
        if (notifier && !notifier->SetProgress(static_cast<double>(iteration) / maxIterations)) return cost;
        bool settled = true;
        for (size_t i = 0; i < count; ++i) {
            IOptimVariable& variable = *variables[i];
            const double step = variable.GetStep();
            if (step == 0) continue;
            const double x0 = variable.GetValue();
            double value = x0;
            if (variable.GetKind() == EOptimVariableKind::Integer) {
                value = ProbeInteger(functor, variables, variable, maximise, cost);
                if (value != x0) settled = false;
            } else {
                // A millionth of the range: 1e-5 for a range of 10. An empty range makes h zero,
                // and the slope is then not finite and is skipped below.
                const double h = 1e-6 * (variable.GetMax() - variable.GetMin());
                variable.SetValue(x0 + h);
                const double costPlus = functor.Call(variables);
                variable.SetValue(x0);
                const double slope = (costPlus - cost) / h;
                // A flat cost stays; so does one without a usable slope (an empty range, or a cost
                // that is not a number or infinite).
                if (std::isfinite(slope) && std::fabs(slope) >= kTiny) {
                    const CBracketedStep move =
                        TakeBracketedStep(functor, variables, variable, maximise, x0, slope, cost, brackets[i]);
                    if (move.accepted) {
                        cost = move.cost;
                        value = move.value;
                    }
                }
                // The first two passes never count as settled. After that a variable is settled
                // when it moved by less than its own step since the previous pass.
                if (iteration < 2 || std::fabs(value - previous[i]) >= step) settled = false;
            }
            previous[i] = value;
            // Also undoes the trial value that a rejected step left in the variable.
            variable.SetValue(value);
        }
        if (settled) return cost;
    }
    // Reached only when all passes are used up. A search that settles returns the index of its
    // last pass instead, so settling in the third pass reports 2.
    iterations = maxIterations;
    return cost;
}

} // namespace Vantor
