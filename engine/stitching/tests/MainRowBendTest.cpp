// The bend of a levelled row: centres laid on the curve of a camera tilted by a known angle give
// that angle back, whatever slope and height the row has; a straight row gives none.
#include "engine/stitching/panorama/MainRowBend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vantor {
namespace {

constexpr double kDegrees = M_PI / 180;

// count centres step degrees apart around longitude 100, on
// latitude = height + slope x + sin p cos p (1 - cos x), x from the middle of the row.
std::vector<CDoublePoint> RowOf(double tilt, int count, double step, double slope = 0, double height = 0)
{
    std::vector<CDoublePoint> centres;
    const double bend = std::sin(tilt * kDegrees) * std::cos(tilt * kDegrees) / kDegrees;
    for (int i = 0; i < count; ++i) {
        const double x = (i - (count - 1) / 2.0) * step;
        centres.push_back({x + 100, height + slope * x + bend * (1 - std::cos(x * kDegrees))});
    }
    return centres;
}

TEST(MainRowBend, TheCurveOfATiltedCameraGivesItsTiltAndSag)
{
    struct Case {
        double tilt;
        int count;
        double step, slope, height;
    };
    for (const Case& c : {Case{12, 3, 22, 0, 0}, Case{-12, 3, 22, 0.05, 3}, Case{30, 26, 3.5, -0.1, 0},
                          Case{5, 20, 3.5, 0, -2}}) {
        SCOPED_TRACE(c.tilt);
        const auto bend = MeasureRowBend(RowOf(c.tilt, c.count, c.step, c.slope, c.height));
        ASSERT_TRUE(bend);
        EXPECT_NEAR(bend->tilt, c.tilt, 1e-6);
        // From the middle (or the two centres nearest it) to the ends.
        const double end = (c.count - 1) / 2.0 * c.step, near = c.count % 2 ? 0 : c.step / 2;
        const double expected = std::abs(std::sin(2 * c.tilt * kDegrees) / 2 / kDegrees) *
                                (std::cos(near * kDegrees) - std::cos(end * kDegrees));
        EXPECT_NEAR(bend->sag, expected, 1e-6);
    }
}

TEST(MainRowBend, AStraightRowDoesNotBend)
{
    const auto bend = MeasureRowBend(RowOf(0, 7, 10, 0.2, 1));
    ASSERT_TRUE(bend);
    EXPECT_NEAR(bend->tilt, 0, 1e-9);
    EXPECT_NEAR(bend->sag, 0, 1e-9);
}

TEST(MainRowBend, TwoImagesOrOneLongitudeTellNothing)
{
    EXPECT_FALSE(MeasureRowBend(RowOf(12, 2, 20)));
    const std::vector<CDoublePoint> stacked = {{5, 0}, {5, 1}, {5, 2}};
    EXPECT_FALSE(MeasureRowBend(stacked));
}

} // namespace
} // namespace Vantor
