// Points of the plane: CDoublePoint (x, y as doubles) and CIntPoint (x, y as signed 32-bit).
//
// Plain values: copied freely, no ownership. Two CDoublePoints are equal when each coordinate
// agrees within 1e-8 (CompareWithTolerance), so equality is tolerant and not transitive.
#pragma once

#include "engine/foundation/geometry/NumericCompare.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Vantor {

inline constexpr double kPointTolerance = 1e-8;

struct CDoublePoint {
    double x = 0;
    double y = 0;

    constexpr CDoublePoint() = default;
    constexpr CDoublePoint(double px, double py) : x(px), y(py) {}

    CDoublePoint operator+(const CDoublePoint& other) const { return {x + other.x, y + other.y}; }
    CDoublePoint operator-(const CDoublePoint& other) const { return {x - other.x, y - other.y}; }
    bool operator==(const CDoublePoint& other) const
    {
        return CompareWithTolerance(x, other.x, kPointTolerance) == 0 &&
               CompareWithTolerance(y, other.y, kPointTolerance) == 0;
    }
};

struct CIntPoint {
    int32_t x = 0;
    int32_t y = 0;

    CIntPoint() = default;
    CIntPoint(int32_t px, int32_t py) : x(px), y(py) {}
    // Each coordinate truncated toward zero; values beyond the 32-bit range saturate and a NaN
    // gives 0, where a plain conversion would be undefined.
    explicit CIntPoint(const CDoublePoint& p) : x(Truncate(p.x)), y(Truncate(p.y)) {}

    bool operator==(const CIntPoint&) const = default;

private:
    static int32_t Truncate(double v)
    {
        if (std::isnan(v)) return 0;
        if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
        if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(v);
    }
};

} // namespace Vantor
