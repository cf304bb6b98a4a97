/*
 * Converts a focal length to an angle in degrees by inverting the lens type's projection.
 */
#include "engine/alignment/FieldOfView.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr double kDegreesPerRadian = 57.29577951289617;

} // namespace

double GetFieldOfViewFromFocalLength(double focalLength, uint32_t size, int32_t lensType, double circleDiameter)
{
    const double n = size;
    switch (lensType) {
    case 1:
        // For n = 4000 and a focal length of 1414.2 the ratio is 0.7071, whose arcsine of 45
        // degrees gives 180.
        return 4 * std::asin(std::clamp(n / (4 * focalLength), -1.0, 1.0)) * kDegreesPerRadian;
    case 2:
        return 4 * std::asin(std::clamp(circleDiameter / (2 * focalLength), -1.0, 1.0)) * kDegreesPerRadian;
    default:
        // With atan2 a focal length of 0 gives 180 degrees without a division by zero.
        return 2 * std::atan2(n * 0.5, focalLength) * kDegreesPerRadian;
    }
}

} // namespace Vantor
