/*
 * Scales vectors to unit length and converts between Cartesian and spherical coordinates, with
 * azimuth measured from x towards y and elevation from the xy plane towards z.
 */
#include "engine/alignment/HomogeneousVector.h"

#include <cmath>

namespace Vantor {

void CHomogeneousVector::Normalize()
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return;
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

void CHomogeneousVector::SetFromSpherical(float radius, float azimuth, float elevation)
{
    const float cosElevation = std::cos(elevation);
    x = radius * cosElevation * std::cos(azimuth);
    y = radius * cosElevation * std::sin(azimuth);
    z = radius * std::sin(elevation);
    w = 1.0f;
}

void CHomogeneousVector::GetSpherical(float& radius, float& azimuth, float& elevation) const
{
    radius = std::sqrt(x * x + y * y + z * z);
    // atan2 picks the right quadrant from both signs and gives 0 for the zero vector, so only the
    // elevation needs a special case.
    azimuth = std::atan2(y, x);
    // A zero vector has no direction: 0 rather than the NaN of 0 / 0.
    elevation = radius == 0.0f ? 0.0f : -std::asin(-z / radius);
}

} // namespace Vantor
