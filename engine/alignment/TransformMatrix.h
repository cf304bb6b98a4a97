// A single-precision 4 x 4 transformation matrix, stored row by row (element [r][c] at 4r + c).
//
// Vectors are rows: the matrices act from the right. SetAxisRotation builds the rotation by minus
// the angle (radians) about an axis of any length other than zero.
#pragma once

#include "engine/alignment/HomogeneousVector.h"

#include <array>
#include <cstddef>

namespace Vantor {

class CTransformMatrix {
public:
    std::array<float, 16> m{};

    float& At(int row, int column) { return m[static_cast<std::size_t>(4 * row + column)]; }
    float At(int row, int column) const { return m[static_cast<std::size_t>(4 * row + column)]; }

    // Sets the whole matrix; the axis is normalised on a copy.
    void SetAxisRotation(float angle, const CHomogeneousVector& axis);
};

} // namespace Vantor
