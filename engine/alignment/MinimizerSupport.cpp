/*
 * Checks variable lists, derives iteration limits, probes integer variables and walks grids for
 * the numerical searches. Everything goes through the variables' own getters and setters, so a
 * grid's position is held in the variables themselves and not in a separate counter. CountGrid
 * gives the number of points and AdvanceGridCounter steps through them, which requires the
 * variables to start at their minimums.
 */
#include "engine/alignment/MinimizerSupport.h"

#include <cmath>

namespace Vantor::AlignmentInternal {

namespace {

// Far beyond any grid that could be scanned, yet exactly countable in a double.
constexpr double kLargestGrid = 9007199254740992.0; // 2^53

} // namespace

bool HasNaN(IOptimVariable& variable)
{
    return std::isnan(variable.GetValue()) || std::isnan(variable.GetMin()) || std::isnan(variable.GetMax()) ||
           std::isnan(variable.GetStep());
}

bool AcceptGradientSearchInput(const COptimVariableList& variables)
{
    for (const CSmartPtr<IOptimVariable>& variable : variables) {
        // Comes first because comparisons with NaN are false and would let it pass the tests
        // below.
        if (HasNaN(*variable)) return false;
        const double step = variable->GetStep();
        const double value = variable->GetValue();
        if (step < 0) return false;
        if (value < variable->GetMin()) return false;
        if (value > variable->GetMax() && step != 0) return false;
    }
    return true;
}

uint32_t DefaultIterationCount(const COptimVariableList& variables)
{
    double range = 0;
    double steps = 0;
    for (const CSmartPtr<IOptimVariable>& variable : variables) {
        const double step = variable->GetStep();
        if (step == 0) continue;
        const double value = variable->GetValue();
        // The range and the step term may come from different variables. A single value 2 in [0,
        // 10] with step 0.25 gives 8 + 2 = 10 iterations.
        range = std::max({range, value - variable->GetMin(), variable->GetMax() - value});
        steps = std::max(steps, std::sqrt(1.0 / step));
    }
    return static_cast<uint32_t>(std::trunc(std::clamp(range + steps, 5.0, 1000.0)));
}

double ProbeInteger(IOptimCostFunctor& functor, const COptimVariableList& variables, IOptimVariable& variable,
                    bool maximise, double& cost)
{
    const double start = variable.GetValue();
    const double step = variable.GetStep();
    // On a bound the clamped side equals start, so that point is merely evaluated again.
    const double up = std::min(start + step, variable.GetMax());
    const double down = std::max(start - step, variable.GetMin());
    variable.SetValue(up);
    const double costUp = functor.Call(variables);
    variable.SetValue(down);
    const double costDown = functor.Call(variables);
    variable.SetValue(start);
    // An absolute threshold, unlike the relative one of the continuous line step.
    const auto beats = [&](double candidate) {
        return maximise ? candidate > cost + 1e-9 : candidate < cost - 1e-9;
    };
    // Up wins even if down is better still: when minimising from 10, costs of 9 up and 8 down
    // return up.
    if (beats(costUp)) {
        cost = costUp;
        return up;
    }
    if (beats(costDown)) {
        cost = costDown;
        return down;
    }
    return start;
}

bool CountGrid(const COptimVariableList& variables, uint64_t& points)
{
    double count = 1;
    for (const CSmartPtr<IOptimVariable>& variable : variables) {
        const double step = variable->GetStep();
        const double min = variable->GetMin();
        const double max = variable->GetMax();
        if (std::isnan(step) || std::isnan(min) || std::isnan(max)) return false;
        if (step < 0 || max < min) return false;
        if (step == 0) continue;
        // Counts whole steps, then adds the minimum itself: [0, 1] with step 0.3 gives 3 + 1 = 4
        // values. The test drops the extra one if rounding pushed the quotient past the maximum.
        double values = std::trunc((max - min) / step);
        if (values * step + min <= max) values += 1;
        count *= values;
        // Written negated so that a NaN product is refused as well.
        if (!(count <= kLargestGrid)) return false;
    }
    points = static_cast<uint64_t>(count);
    return true;
}

void AdvanceGridCounter(const COptimVariableList& variables)
{
    // Works like an odometer: with two variables in [0, 1] and step 1, (0, 1) becomes (1, 0).
    // After the last point all searched variables wrap to their minimums without any signal, so
    // the caller must count points.
    for (size_t i = variables.size(); i-- > 0;) {
        IOptimVariable& variable = *variables[i];
        const double step = variable.GetStep();
        if (step == 0) continue;
        const double next = variable.GetValue() + step;
        if (next <= variable.GetMax()) {
            variable.SetValue(next);
            return;
        }
        variable.SetValue(variable.GetMin());
    }
}

} // namespace Vantor::AlignmentInternal
