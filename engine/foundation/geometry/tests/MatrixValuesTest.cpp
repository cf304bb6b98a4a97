/*
 * Checks the value behaviour of a matrix of points: copying elements between matrices, subtracting
 * a point, and copying the whole matrix. Numbered fills a matrix with values that differ from
 * element to element, so a misplaced or skipped one shows up in a comparison. Refused copies are
 * checked on targets that start out with default points.
 */
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Matrix.h"

#include <gtest/gtest.h>

namespace Vantor {
namespace {

using CPointMatrix = CMatrix<CDoublePoint>;

// Element i, counted from zero, becomes (i + 1, -(i + 1)), so the last of a 2x3 matrix is (6, -6).
CPointMatrix Numbered(uint32_t rows, uint32_t columns)
{
    CPointMatrix matrix(rows, columns);
    double n = 1;
    for (CDoublePoint& p : matrix.Elements()) {
        p = {n, -n};
        n += 1;
    }
    return matrix;
}

TEST(MatrixValues, CopyValuesTakesEveryElementOnlyFromAMatrixOfTheSameSize)
{
    const CPointMatrix source = Numbered(4, 3);
    struct Case {
        uint32_t rows;
        uint32_t columns;
        bool copied;
    } cases[] = {{4, 3, true}, {3, 3, false}, {4, 2, false}, {4, 4, false}};
    for (const Case& c : cases) {
        CPointMatrix target(c.rows, c.columns);
        EXPECT_EQ(target.CopyValues(source), c.copied) << c.rows << "x" << c.columns;
        for (uint32_t i = 0; i < target.Elements().size(); ++i) {
            // A refused copy must leave the target's default elements, even at 4x4 where the
            // source would fit.
            const CDoublePoint expected = c.copied ? source.Elements()[i] : CDoublePoint{};
            EXPECT_EQ(target.Elements()[i], expected);
        }
    }
}

TEST(MatrixValues, CopyValuesBetweenMatricesWithoutRowsCopiesNothing)
{
    CPointMatrix target(0, 3);
    EXPECT_FALSE(target.CopyValues(CPointMatrix(0, 3)));
    EXPECT_TRUE(target.Elements().empty());
}

TEST(MatrixValues, SubtractGivesANewMatrixAndLeavesTheOriginal)
{
    const CPointMatrix original = Numbered(2, 3);
    const CPointMatrix moved = original.Subtract(CDoublePoint{1, 10});
    ASSERT_EQ(moved.GetRows(), 2u);
    ASSERT_EQ(moved.GetColumns(), 3u);
    for (uint32_t i = 0; i < 6; ++i) {
        const CDoublePoint p = original.Elements()[i];
        EXPECT_EQ(moved.Elements()[i], (CDoublePoint{p.x - 1, p.y - 10}));
    }
    EXPECT_EQ(original.At(1, 2), (CDoublePoint{6, -6}));
}

TEST(MatrixValues, CopyHasTheSameSizeAndElementsAndItsOwnCount)
{
    const CSmartPtr<CPointMatrix> counted = MakeCounted<CPointMatrix>(Numbered(3, 2));
    const CPointMatrix copy(*counted);
    EXPECT_EQ(copy.GetRows(), 3u);
    EXPECT_EQ(copy.GetColumns(), 2u);
    EXPECT_EQ(copy.At(2, 1), (CDoublePoint{6, -6}));
    // The count belongs to the object, so a copy outside a smart pointer starts at 0 while the
    // source keeps its 1.
    EXPECT_EQ(copy.GetRefCount(), 0);
    EXPECT_EQ(counted->GetRefCount(), 1);
}

} // namespace
} // namespace Vantor
