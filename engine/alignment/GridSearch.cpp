// MinimizeByGridScan and EnumerateGrid: every point of the grid of the variables, the last
// variable changing fastest.
#include "engine/alignment/Minimizers.h"
#include "engine/alignment/MinimizerSupport.h"

#include <cfloat>
#include <vector>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

// The vector must already have one element per variable; nothing is resized here.
void ReadValues(const COptimVariableList& variables, std::vector<double>& values)
{
    for (size_t i = 0; i < variables.size(); ++i) values[i] = variables[i]->GetValue();
}

void WriteValues(const COptimVariableList& variables, const std::vector<double>& values)
{
    for (size_t i = 0; i < variables.size(); ++i) variables[i]->SetValue(values[i]);
}

void MoveToMinimums(const COptimVariableList& variables)
{
    for (const CSmartPtr<IOptimVariable>& variable : variables) variable->SetValue(variable->GetMin());
}

} // namespace

// With no variables, or when CountGrid fails, DBL_MAX comes back and no variable has been moved.
double MinimizeByGridScan(IOptimCostFunctor& functor, int32_t mode, const COptimVariableList& variables,
                          IProgressNotifier* notifier)
{
    uint64_t points = 0;
    if (variables.empty() || !CountGrid(variables, points)) return DBL_MAX;

    MoveToMinimums(variables);
    std::vector<double> best(variables.size());
    // The first grid point seeds the best cost, so a refusal at the very first progress call still
    // leaves a valid result. The loop evaluates that point again at i = 0.
    double bestCost = functor.Call(variables);
    ReadValues(variables, best);

    for (uint64_t i = 0; i < points; ++i) {
        if (notifier && !notifier->SetProgress(static_cast<double>(i) / static_cast<double>(points))) break;
        const double cost = functor.Call(variables);
        // Strict comparisons keep the earliest of several equally good points.
        const bool better = (mode == kMinimize && cost < bestCost) || (mode == kMaximize && cost > bestCost);
        if (better) {
            bestCost = cost;
            ReadValues(variables, best);
        }
        AdvanceGridCounter(variables);
    }
    // The counter has moved past the best point by now, so the best values are put back. Callers
    // read the result from the variables, also after the notifier stopped the scan.
    WriteValues(variables, best);
    return bestCost;
}

void EnumerateGrid(IOptimVisitFunctor& visit, const COptimVariableList& variables, IProgressNotifier* notifier)
{
    uint64_t points = 0;
    if (!CountGrid(variables, points)) return;

    // Visiting moves the caller's variables, so their values are saved first and restored after
    // the last visit or a refusal.
    std::vector<double> saved(variables.size());
    ReadValues(variables, saved);
    MoveToMinimums(variables);
    for (uint64_t i = 0; i < points; ++i) {
        if (notifier && !notifier->SetProgress(static_cast<double>(i) / static_cast<double>(points))) break;
        visit.Call(variables);
        AdvanceGridCounter(variables);
    }
    WriteValues(variables, saved);
}

} // namespace Vantor
