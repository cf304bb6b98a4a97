// MinimizeByPatternSearch: coordinate moves of one step while they improve, the step halved after
// a pass without improvement and restored after one with.
#include "engine/alignment/Minimizers.h"
#include "engine/alignment/MinimizerSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

// A value may lie up to a thousandth of its step outside its bounds.
bool AcceptPatternSearchInput(const COptimVariableList& variables)
{
    for (const CSmartPtr<IOptimVariable>& variable : variables) {
        if (HasNaN(*variable)) return false;
        const double step = variable->GetStep();
        const double value = variable->GetValue();
        const double slack = step / 1000;
        if (step < 0 || variable->GetMin() - slack > value || variable->GetMax() + slack < value) return false;
    }
    return true;
}

// trunc(2 × the largest distance of a searched value to its bounds, in steps); 0 with none.
uint32_t DefaultPassCount(const COptimVariableList& variables)
{
    double largest = 0;
    for (const CSmartPtr<IOptimVariable>& variable : variables) {
        const double step = variable->GetStep();
        if (step == 0) continue;
        const double value = variable->GetValue();
        largest = std::max({largest, (value - variable->GetMin()) / step, (variable->GetMax() - value) / step});
    }
    const double passes = std::trunc(2 * largest);
    constexpr double kMostPasses = std::numeric_limits<uint32_t>::max();
    return passes >= kMostPasses ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(passes);
}

class CPatternMoves {
public:
    CPatternMoves(IOptimCostFunctor& functor, const COptimVariableList& variables, bool maximise)
        : m_functor(functor), m_variables(variables), m_maximise(maximise)
    {
    }

    bool Better(double candidate, double reference) const
    {
        return m_maximise ? candidate > reference : candidate < reference;
    }

    // Probes one step s up and down from the variable's value and follows the better side for up to
    // moveLimit moves. cost is the cost of the current point and takes the cost of the point left.
    // True when the variable moved.
    bool MoveVariable(IOptimVariable& variable, double s, uint32_t moveLimit, double& cost)
    {
        const double min = variable.GetMin();
        const double max = variable.GetMax();
        double value = variable.GetValue();
        double up = std::min(value + s, max);
        double down = std::max(value - s, min);
        double costUp = cost;
        double costDown = cost;
        if (up != value) costUp = Evaluate(variable, up);
        if (down != value) costDown = Evaluate(variable, down);

        bool moved = false;
        for (uint32_t moves = 0; moves < moveLimit; ++moves) {
            const bool upBetter = Better(costUp, cost);
            const bool downBetter = Better(costDown, cost);
            if (!upBetter && !downBetter) break;
            moved = true;
            // The side that is not taken keeps its candidate and cost.
            if (upBetter && !Better(costDown, costUp)) {
                value = up;
                cost = costUp;
                const double next = std::min(value + s, max);
                if (next == value) break;
                up = next;
                costUp = Evaluate(variable, up);
            } else {
                value = down;
                cost = costDown;
                const double next = std::max(value - s, min);
                if (next == value) break;
                down = next;
                costDown = Evaluate(variable, down);
            }
        }
        variable.SetValue(value);
        return moved;
    }

private:
    double Evaluate(IOptimVariable& variable, double value)
    {
        variable.SetValue(value);
        return m_functor.Call(m_variables);
    }

    IOptimCostFunctor& m_functor;
    const COptimVariableList& m_variables;
    bool m_maximise;
};

bool HasConverged(double before, double after)
{
    if (after == 0) return std::fabs(before) < 1e-100;
    return std::fabs((before - after) / after) < 1e-9;
}

} // namespace

double MinimizeByPatternSearch(IOptimCostFunctor& functor, int32_t mode, uint32_t& maxPasses, uint32_t& passes,
                               const COptimVariableList& variables, IProgressNotifier* notifier,
                               uint32_t maxMoves, uint32_t maxHalvings)
{
    const uint32_t minPasses = passes;
    passes = 0;
    if (!AcceptPatternSearchInput(variables)) return DBL_MAX;
    if (maxPasses == 0) maxPasses = DefaultPassCount(variables);

    CPatternMoves moves(functor, variables, mode != kMinimize);
    double cost = functor.Call(variables);
    double scale = 1;
    uint32_t halvings = 0;
    uint32_t moveLimit = maxMoves;
    uint32_t pass = 0;
    for (; pass < maxPasses; ++pass) {
        const double costBefore = cost;
        if (notifier && !notifier->SetProgress(static_cast<double>(pass) / maxPasses)) break;
        bool improved = false;
        for (const CSmartPtr<IOptimVariable>& variable : variables) {
            const double s = variable->GetStep() * scale;
            if (s == 0) continue;
            if (moves.MoveVariable(*variable, s, moveLimit, cost)) improved = true;
        }
        if (improved) {
            scale = 1;
            halvings = 0;
            moveLimit = maxMoves;
        } else if (halvings < maxHalvings) {
            ++halvings;
            scale /= 2;
            moveLimit = 2;
            continue;
        }
        if (HasConverged(costBefore, cost) && pass >= minPasses) break;
    }
    passes = pass;
    return cost;
}

} // namespace Vantor
