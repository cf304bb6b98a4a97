// Helpers of the projection tests: angles compared modulo 360 and an independent model of where a
// camera looking along longitude 0, latitude 0 sees a point of its image plane.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <cmath>
#include <numbers>

namespace ProjectionTest {

constexpr double kDegree = std::numbers::pi / 180;

// The difference of two longitudes brought into -180..180.
inline double LongitudeDifference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// The direction (longitude, latitude in degrees) seen at angle theta (radians) from the axis of an
// untilted, unrolled camera, towards the plane point (x, y).
inline Vantor::CDoublePoint DirectionAt(double theta, double x, double y)
{
    const double azimuth = std::atan2(y, x);
    const double forward = std::cos(theta);
    const double right = std::sin(theta) * std::cos(azimuth);
    const double up = std::sin(theta) * std::sin(azimuth);
    return {std::atan2(right, forward) / kDegree, std::asin(up) / kDegree};
}

// Angle from the axis of a plane point at radius r: pinhole and equal-area fisheye.
inline double RectilinearTheta(double r, double focal)
{
    return std::atan(r / focal);
}

inline double EqualAreaTheta(double r, double focal)
{
    return 2 * std::asin(r / (2 * focal));
}

} // namespace ProjectionTest
