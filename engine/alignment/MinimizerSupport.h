// Pieces shared by the numerical searches of Minimizers.h: input checks, default iteration counts,
// the integer probe of the gradient searches and the grid counter. Internal to the searches.
#pragma once

#include "engine/alignment/Minimizers.h"

#include <algorithm>
#include <cstdint>

namespace Vantor::AlignmentInternal {

// Any of value, bounds and step is not a number.
bool HasNaN(IOptimVariable& variable);

inline double ClampToBounds(double value, double min, double max)
{
    return std::min(std::max(value, min), max);
}

// The gradient searches refuse a negative step, a value below its minimum, or above its maximum
// while the step is not 0.
bool AcceptGradientSearchInput(const COptimVariableList& variables);
// trunc(clamp(R + Q, 5, 1000)) over the searched variables: R the largest distance of a value to
// its bounds, Q the largest sqrt(1 / step); 5 when no variable is searched.
uint32_t DefaultIterationCount(const COptimVariableList& variables);

// Tries one step up and one step down (both evaluated, then the value is set back) and returns the
// better side when it beats cost by more than 1e-9, up first; otherwise the unchanged value. cost
// takes the cost of the returned value.
double ProbeInteger(IOptimCostFunctor& functor, const COptimVariableList& variables, IOptimVariable& variable,
                    bool maximise, double& cost);

// The number of points of the grid over the variables (the product over the searched variables of
// the number of values min, min + step, ... <= max). False for a negative step, a maximum below
// its minimum, a bound or step that is not a number, or a grid too large to count.
bool CountGrid(const COptimVariableList& variables, uint64_t& points);
// Moves to the next grid point: the last searched variable that can take one more step takes it,
// every searched variable after it goes back to its minimum.
void AdvanceGridCounter(const COptimVariableList& variables);

} // namespace Vantor::AlignmentInternal
