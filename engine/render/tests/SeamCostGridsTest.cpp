#include "engine/render/seams/SeamCostGrids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vantor;

namespace {

using SeamCostGridsTest = ::testing::Test;

// Tries a regular pattern of points of the cell and keeps those where the added image has data.
template <class Added>
auto RegularSampler(Added added)
{
    return [added](const CDoubleRect& cell, int32_t tries, std::vector<CIntPoint>& points) {
        const int32_t side = int32_t(std::ceil(std::sqrt(double(tries))));
        for (int32_t t = 0; t < tries; ++t) {
            const CIntPoint p(int32_t(cell.left + (cell.right - cell.left) * (t % side + 0.5) / side),
                              int32_t(cell.top + (cell.bottom - cell.top) * (t / side + 0.5) / side));
            if (added(p) != -1) points.push_back(p);
        }
    };
}

} // namespace

TEST_F(SeamCostGridsTest, SeamFollowsTheCorridorWhereTheImagesAgree)
{
    // Added image 400 x 1000 at x = 100 of the result; the neighbour covers result x < 300, so the
    // overlap is the added image's x 0..200. The result differs by a checkerboard of 4000 except in
    // the corridor x 120..135 of the added image, and the added image is void for y >= 900.
    const auto added = [](CIntPoint p) { return p.y >= 900 ? -1.0 : 20000.0; };
    const auto result = [](double x, double y) {
        const double ax = x - 100;
        if (ax >= 120 && ax < 136) return 20000.0;
        return 20000.0 + ((int32_t(x) + int32_t(y)) % 2 ? 4000.0 : -4000.0) + 3000.0;
    };
    CSeamSearch search;
    ASSERT_EQ(search.SetUp({100, 0, 500, 1000}, {-200, 0, 300, 1000}, 1, 400, 1000, nullptr, "", "", true),
              CSeamSearch::ESetUp::Ready);
    ASSERT_EQ(search.GetColumns(), 25); // cells 8 pixels wide: the corridor is columns 15 and 16
    auto d = std::make_unique<SeamGrid>();
    auto m = std::make_unique<SeamGrid>();
    FillSeamCostGrids(search, {100, 0}, RegularSampler(added), added, result, *d, *m);
    EXPECT_DOUBLE_EQ((*d)[10][15], 0);
    EXPECT_DOUBLE_EQ((*m)[10][15], 0);
    EXPECT_GT((*d)[10][3], 2500);
    EXPECT_NEAR((*m)[10][3], 3000, 1000);
    EXPECT_EQ((*d)[61][3], kSeamNoData); // void rows of the added image

    SeamPath path;
    FindSeamAndBand(search, *d, *m, 0.4, [](double, double) { return 20000.0; }, path);
    EXPECT_EQ(search.GetLastValidStep(), 55);
    for (int32_t s = 0; s < search.GetSteps(); ++s) {
        EXPECT_TRUE(path[s] == 15 || path[s] == 16) << s;
        const double lower = search.GetLowerLimits()[s];
        const double upper = search.GetUpperLimits()[s];
        EXPECT_GE(lower, 0);
        EXPECT_LE(upper, 399);
        EXPECT_LE(lower, path[s] * 8.0 + 4);
        EXPECT_GE(upper, path[s] * 8.0 + 4);
    }
}

TEST_F(SeamCostGridsTest, SpectralRatioTellsStructuresCrossingTheSeam)
{
    CSeamSearch vertical;
    ASSERT_EQ(vertical.SetUp({0, 0, 400, 1000}, {-200, 0, 200, 1000}, 1, 400, 1000, nullptr, "", "", true),
              CSeamSearch::ESetUp::Ready);
    CSeamSearch horizontal;
    ASSERT_EQ(horizontal.SetUp({0, 0, 1000, 400}, {0, 200, 1000, 600}, 4, 1000, 400, nullptr, "", "", true),
              CSeamSearch::ESetUp::Ready);
    const auto stripesAlongX = [](double x, double) { return 30000.0 + 20000.0 * std::sin(x * 1.3); };
    const auto stripesAlongY = [](double, double y) { return 30000.0 + 20000.0 * std::sin(y * 1.3); };
    for (CSeamSearch* search : {&vertical, &horizontal}) {
        CFFT fft(CSeamSearch::GetFFTSize(search->GetCellWidth()), CSeamSearch::GetFFTSize(search->GetCellHeight()));
        const double a = GetSeamCellSpectralRatio(*search, fft, 2, 2, stripesAlongX);
        const double b = GetSeamCellSpectralRatio(*search, fft, 2, 2, stripesAlongY);
        EXPECT_NE(a > 6.0, b > 6.0) << search->GetDirection() << ": " << a << " " << b;
        EXPECT_EQ(GetSeamCellSpectralRatio(*search, fft, 2, 2, [](double, double) { return -1.0; }), 1.0);
        EXPECT_EQ(GetSeamCellSpectralRatio(*search, fft, 2, 2, [](double, double) { return 100.0; }), 1.0);
    }
}
