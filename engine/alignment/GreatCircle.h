// The angle between two points of the sphere given as (longitude, latitude) in degrees, in degrees.
// Rounding that pushes the cosine outside [-1, 1] is clamped, so two finite points never give NaN.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

namespace Vantor {

double GetGreatCircleAngle(const CDoublePoint& first, const CDoublePoint& second);

} // namespace Vantor
