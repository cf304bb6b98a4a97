// Tolerant comparison of doubles and the NaN test shared by the geometry code.
#pragma once

#include <cmath>
#include <cstdint>

namespace Vantor {

// 0 when the two are equal, or when they lie strictly within the tolerance of each other and
// second is not the exact negative of first (so +v and -v never count as equal); otherwise -1
// when second is greater and 1 when it is smaller (also when either is a NaN).
inline int32_t CompareWithTolerance(double first, double second, double tolerance)
{
    if (first == second) return 0;
    const double difference = first - second;
    if (second != -first && -tolerance < difference && difference < tolerance) return 0;
    return second > first ? -1 : 1;
}

inline bool IsNaN(double value)
{
    return std::isnan(value);
}

} // namespace Vantor
