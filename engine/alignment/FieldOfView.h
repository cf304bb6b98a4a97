// The field of view that a focal length gives over a frame, by lens type.
//
// Focal length and sizes are in the same unit (pixels). Lens type 1 (full-frame fisheye) takes the
// size n of the frame's longer side, type 2 (circular fisheye) the circle's diameter d, any other
// type is rectilinear over n. The arcsine arguments are clamped to -1..1, so a focal length too
// short for the frame gives 360 degrees instead of failing. Degrees out.
#pragma once

#include <cstdint>

namespace Vantor {

double GetFieldOfViewFromFocalLength(double focalLength, uint32_t size, int32_t lensType, double circleDiameter);

} // namespace Vantor
