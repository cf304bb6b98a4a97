/*
 * Combines transformations and applies them to points, both for row vectors.
 */
#include "engine/alignment/TransformMatrix.h"

namespace Vantor {

// Because vectors stand on the left, the product applies a first and then b.
CTransformMatrix CTransformMatrix::Multiply(const CTransformMatrix& a, const CTransformMatrix& b)
{
    CTransformMatrix product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
            product.At(i, j) = sum;
        }
    }
    return product;
}

CHomogeneousVector CTransformMatrix::Transform(const CTransformMatrix& m, const CHomogeneousVector& v)
{
    CHomogeneousVector result;
    // The fourth column is not read and nothing is divided by w, so projective matrices are not
    // supported.
    result.x = v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0) + m.At(3, 0);
    result.y = v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1) + m.At(3, 1);
    result.z = v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2) + m.At(3, 2);
    result.w = 1.0f;
    return result;
}

} // namespace Vantor
