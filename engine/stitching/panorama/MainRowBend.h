// How a levelled row of images bends: a row taken with the camera tilted but placed as if the
// camera looked at the horizon lies, once levelled, on a curve
//   latitude = a + b * x + sin(p) cos(p) * (1 - cos x)      (x: longitude from the row's middle)
// rather than on a line, p growing with the camera's tilt. MeasureRowBend fits that curve to the
// images' centres (degrees) by least squares and gives its p and the sag of the row: how far the
// bend reaches across the row, in degrees of latitude. None for fewer than three centres or when
// their longitudes do not tell a bend from a slope.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <optional>
#include <span>

namespace Vantor {

struct SRowBend {
    double tilt = 0; // p, degrees
    double sag = 0;  // degrees of latitude, never negative
};

std::optional<SRowBend> MeasureRowBend(std::span<const CDoublePoint> centres);

} // namespace Vantor
