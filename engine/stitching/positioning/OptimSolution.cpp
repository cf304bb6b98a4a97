/*
 * Compares two solutions value by value, each difference allowed up to the smaller of both steps;
 * a NaN among the compared values makes them unlike.
 */
#include "engine/stitching/positioning/FlagsOptimizer.h"

#include <algorithm>
#include <cmath>

namespace Vantor::Execution {

bool COptimSolution::IsAlike(const COptimSolution& other) const
{
    if (other.values.size() < values.size() || steps.size() < values.size() || other.steps.size() < values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!(std::fabs(values[i] - other.values[i]) <= std::min(steps[i], other.steps[i]))) return false;
    return true;
}

} // namespace Vantor::Execution
