// The numerical searches over a variable list: two coordinate-wise gradient searches, an
// exhaustive grid scan, a coordinate pattern search with step halving, and a plain enumeration of
// a grid.
//
// They read and write the variables only through IOptimVariable and evaluate the cost only through
// the functor, and leave the variables at the best values found. Mode 0 minimises; the gradient and
// pattern searches maximise for any other mode, the grid scan maximises for 1 and never improves on
// its start point otherwise. Variables with step 0 are never moved. A notifier (may be null) is
// asked once per iteration, pass or grid point before its work; a refusal stops the search at once
// with the best cost and values so far. A refused input (a negative step, a bound or step that is
// not a number, and what each search adds below) gives DBL_MAX without evaluating anything and
// leaves the variables untouched. A maximum of iterations or passes given as 0 is replaced by a computed default that is
// written back. The searches never throw and report no messages.
#pragma once

#include "engine/alignment/Functor.h"
#include "engine/alignment/OptimVariable.h"
#include "engine/foundation/ProgressInterfaces.h"

#include <cstdint>

namespace Vantor {

using IOptimCostFunctor = IFunctor<double, const COptimVariableList&>;
using IOptimVisitFunctor = IFunctor<void, const COptimVariableList&>;

enum : int32_t {
    kMinimize = 0,
    kMaximize = 1,
};

// Per iteration and variable: a fresh cost, a central-difference slope and a line step with a
// remembered step length; integer variables try one step either way. Refused when a value lies
// below its minimum, or above its maximum while its step is not 0. iterations receives the index of the last iteration begun (the maximum
// when they ran out). A default maximum is trunc(clamp(R + Q, 5, 1000)), R the largest distance of
// a searched value to its bounds and Q the largest sqrt(1 / step).
double MinimizeByLineSearches(IOptimCostFunctor& cost, int32_t mode, uint32_t& maxIterations,
                              uint32_t& iterations, const COptimVariableList& variables,
                              IProgressNotifier* notifier);

// As MinimizeByLineSearches (same refusals and defaults) with a forward-difference slope and a
// bracketed step factor; the cost is evaluated once at the start and then changes only by accepted
// moves.
double MinimizeByBracketedLineSearches(IOptimCostFunctor& cost, int32_t mode, uint32_t& maxIterations,
                                       uint32_t& iterations, const COptimVariableList& variables,
                                       IProgressNotifier* notifier);

// Every point of the grid min, min + step, ... <= max of every variable; n points, n + 1 costs.
// Ties keep the earliest point. Refused for an empty list or a maximum below its minimum; values
// need not lie within their bounds, the scan starts at the minimums.
double MinimizeByGridScan(IOptimCostFunctor& cost, int32_t mode, const COptimVariableList& variables,
                          IProgressNotifier* notifier);

// passes: in, the least number of passes before convergence may end the search; out, the index
// of the pass that ended it. A value may lie up to step / 1000 outside its bounds. A default
// maximum is trunc(2 × the largest distance of a searched value to its bounds in steps).
double MinimizeByPatternSearch(IOptimCostFunctor& cost, int32_t mode, uint32_t& maxPasses, uint32_t& passes,
                               const COptimVariableList& variables, IProgressNotifier* notifier,
                               uint32_t maxMoves, uint32_t maxHalvings);

// Calls the functor at every point of the grid of MinimizeByGridScan (once for an empty list), then
// gives every variable back its value. Does nothing for a refused input.
void EnumerateGrid(IOptimVisitFunctor& visit, const COptimVariableList& variables, IProgressNotifier* notifier);

} // namespace Vantor
