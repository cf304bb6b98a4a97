// A single-precision 4 x 4 transformation matrix, stored row by row (element [r][c] at 4r + c).
//
// Vectors are rows: the matrices act from the right. SetAxisRotation builds the rotation by minus
// the angle (radians) about an axis of any length other than zero. Multiply and Transform work in
// single precision; Transform treats the vector's w as 1 and gives w = 1.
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

    // a × b: element [i][j] = sum over k of a[i][k]·b[k][j].
    static CTransformMatrix Multiply(const CTransformMatrix& a, const CTransformMatrix& b);
    // The row vector v·m (with the fourth row as a translation).
    static CHomogeneousVector Transform(const CTransformMatrix& m, const CHomogeneousVector& v);
};

} // namespace Vantor
