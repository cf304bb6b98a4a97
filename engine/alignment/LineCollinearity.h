// How nearly three marked points lie on one line: in the plane, or on one great circle of the
// viewing sphere.
//
// Both measures are the sum of the squared cosines of the three angles of the triangle the points
// form: 3 exactly when they lie on one line (or great circle), less otherwise, never below 0. A
// triangle the measure cannot be taken of (two points that coincide, two directions that coincide
// or are opposite, anything not a number) scores 0, the worst value, so that such a row never draws
// a maximising search towards it.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <span>

namespace Vantor {

// Three points of the plane.
double GetRowCollinearity(std::span<const CDoublePoint, 3> row);

// Three directions, each (longitude, latitude) in radians.
double GetSphericalRowCollinearity(std::span<const CDoublePoint, 3> row);

// The cosine of the great-circle angle between two directions given in radians.
double GetCosineOfArc(double longitude1, double latitude1, double longitude2, double latitude2);

} // namespace Vantor
