/*
 * Stores the starting value, bounds and step unchecked, leaving the name empty.
 */
#include "engine/alignment/OptimVariable.h"

namespace Vantor {

COptimVariable::COptimVariable(EOptimVariableKind kind, double value, double min, double max, double step)
    : m_value(value), m_min(min), m_max(max), m_step(step), m_kind(kind)
{
}

} // namespace Vantor
