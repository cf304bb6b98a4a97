/*
 * Applies the spherical law of cosines to the points' distances from the pole and their longitude
 * difference.
 */
#include "engine/alignment/GreatCircle.h"

#include <cmath>

namespace Vantor {

double GetGreatCircleAngle(const CDoublePoint& first, const CDoublePoint& second)
{
    constexpr double kDegreesToRadians = 0.01745329252;
    constexpr double kRadiansToDegrees = 57.29577951289617;
    // 90 minus the latitude is the angle from the pole. Points (0, 0) and (90, 0) give a cosine of
    // 0, hence 90 degrees.
    const double a = (90 - first.y) * kDegreesToRadians;
    const double b = (90 - second.y) * kDegreesToRadians;
    const double delta = (second.x - first.x) * kDegreesToRadians;
    double c = std::cos(a) * std::cos(b) + std::sin(a) * std::sin(b) * std::cos(delta);
    if (c < -1) c = -1;
    if (c > 1) c = 1;
    return std::acos(c) * kRadiansToDegrees;
}

} // namespace Vantor
