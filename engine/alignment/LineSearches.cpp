// MinimizeByLineSearches: per variable a fresh cost, a central-difference slope and a line step
// whose length is remembered from one iteration to the next.
#include "engine/alignment/Minimizers.h"
#include "engine/alignment/MinimizerSupport.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

// Outcome of one line step: the last value tried and its cost, which the caller may take over only
// when accepted is set.
struct CLineStep {
    double value;
    double cost;
    bool accepted;
};

// Moves x0 along the slope by the remembered length, halving it until the cost is no worse (within
// a relative 1e-9) or the length reaches its lower limit.
CLineStep TakeLineStep(IOptimCostFunctor& functor, const COptimVariableList& variables, IOptimVariable& variable,
                       bool maximise, double x0, double slope, double cost, double& length)
{
    const double step = variable.GetStep();
    const double min = variable.GetMin();
    const double max = variable.GetMax();
    double lower;
    double upper;
    // The limits bound the length, and the move is slope times length. A steep slope scales them
    // so that the move lies between 0.1 step and a tenth of the range: with step 1, range 100 and
    // slope 4 they are 0.025 and 2.5, giving moves of 0.1 to 10.
    if (-step <= slope && slope <= step) {
        lower = 0.1;
        upper = std::max(0.1 * (max - min), 0.1);
    } else {
        lower = std::fabs(0.1 * step / slope);
        upper = std::fabs(0.1 * (max - min) / slope);
    }
    // Zero means no length is remembered yet, so the first attempt is the longest one allowed.
    if (length == 0) length = upper;
    length = std::min(std::max(lower, length), upper);

    const auto candidate = [&] {
        return ClampToBounds(maximise ? x0 + slope * length : x0 - slope * length, min, max);
    };
    const auto acceptable = [&](double f) { return maximise ? f >= cost * 0.999999999 : f <= cost * 1.000000001; };

    CLineStep result{candidate(), 0, false};
    variable.SetValue(result.value);
    result.cost = functor.Call(variables);
    // The limit is tested before halving, so the last trial can be shorter than lower: from 0.04
    // with lower 0.025, 0.02 is still tried.
    while (!(result.accepted = acceptable(result.cost))) {
        if (length <= lower) break;
        length /= 2;
        result.value = candidate();
        variable.SetValue(result.value);
        result.cost = functor.Call(variables);
    }
    // Doubling lets a shortened length grow again in the next iteration; an unchanged cost leaves
    // it alone.
    if (result.cost != cost) length = std::min(2 * length, upper);
    return result;
}

} // namespace

double MinimizeByLineSearches(IOptimCostFunctor& functor, int32_t mode, uint32_t& maxIterations,
                              uint32_t& iterations, const COptimVariableList& variables,
                              IProgressNotifier* notifier)
{
    iterations = 0;
    if (!AcceptGradientSearchInput(variables)) return DBL_MAX;
    if (maxIterations == 0) maxIterations = DefaultIterationCount(variables);

    const bool maximise = mode != kMinimize;
    const size_t count = variables.size();
    std::vector<double> lengths(count, 0.0);
    std::vector<double> previous(count);
    for (size_t i = 0; i < count; ++i) previous[i] = variables[i]->GetValue();

    // Remains DBL_MAX if the notifier refuses before anything is evaluated.
    double cost = DBL_MAX;
    for (uint32_t iteration = 0; iteration < maxIterations; ++iteration) {
        iterations = iteration;
        if (notifier && !notifier->SetProgress(static_cast<double>(iteration) / maxIterations)) return cost;
        bool settled = true;
        for (size_t i = 0; i < count; ++i) {
            IOptimVariable& variable = *variables[i];
            // Evaluated ahead of the step test, so a list of fixed variables still yields a real
            // cost.
            cost = functor.Call(variables);
            const double step = variable.GetStep();
            if (step == 0) continue;
            const double x0 = variable.GetValue();
            double value = x0;
            if (variable.GetKind() == EOptimVariableKind::Integer) {
                value = ProbeInteger(functor, variables, variable, maximise, cost);
                if (value != x0) settled = false;
            } else {
                // The probes are not clamped: a variable on its bound is evaluated a tenth of a
                // step beyond it.
                const double h = 0.1 * step;
                variable.SetValue(x0 + h);
                const double costPlus = functor.Call(variables);
                variable.SetValue(x0 - h);
                const double costMinus = functor.Call(variables);
                variable.SetValue(x0);
                const double slope = (costPlus - costMinus) / (2 * h);
                // A cost that is not a number or infinite gives no direction: the variable stays.
                if (std::isfinite(slope)) {
                    const CLineStep line =
                        TakeLineStep(functor, variables, variable, maximise, x0, slope, cost, lengths[i]);
                    if (line.accepted) {
                        cost = line.cost;
                        value = line.value;
                    }
                }
                // Continuous variables block settling in the first two iterations; afterwards each
                // must have moved less than one step since the previous iteration.
                if (iteration < 2 || std::fabs(value - previous[i]) >= step) settled = false;
            }
            previous[i] = value;
            // Needed after a rejected line step too, which leaves its last trial value in the
            // variable.
            variable.SetValue(value);
        }
        if (settled) return cost;
    }
    iterations = maxIterations;
    return cost;
}

} // namespace Vantor
