/*
 * Builds the matrix that rotates row vectors about an arbitrary axis.
 */
#include "engine/alignment/TransformMatrix.h"

#include <cmath>

namespace Vantor {

void CTransformMatrix::SetAxisRotation(float angle, const CHomogeneousVector& axis)
{
    CHomogeneousVector unit = axis;
    unit.Normalize();
    const float x = unit.x;
    const float y = unit.y;
    const float z = unit.z;
    const float c = std::cos(-angle);
    const float s = std::sin(-angle);
    const float t = 1.0f - c;
    // With row vectors, the negated angle turns points counter-clockwise about the axis: 90
    // degrees about z gives s = -1 and takes (1, 0, 0) to (0, 1, 0).
    m = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y, 0.0f,
         t * x * y + s * z, t * y * y + c,     t * y * z - s * x, 0.0f,
         t * x * z - s * y, t * y * z + s * x, t * z * z + c,     0.0f,
         0.0f,              0.0f,              0.0f,              1.0f};
}

} // namespace Vantor
