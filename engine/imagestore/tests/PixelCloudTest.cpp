// Pixel clouds, the luminance of working pixels and of a view, and the neighbourhood pattern.
#include "engine/imagestore/tests/BitmapTesting.h"

#include "engine/imagestore/PixelCloud.h"
#include "engine/imagestore/WorkingPixelLuminance.h"

#include <functional>
#include <limits>
#include <set>
#include <utility>

namespace {

using namespace BitmapTesting;

// Adds the points in the order given, with tag 0 and luminance 1000 on each, so a test that moves
// positions can also see that the luminance stayed as it was.
CPixelCloud MakeCloud(std::initializer_list<CDoublePoint> positions)
{
    CPixelCloud cloud;
    for (const CDoublePoint& p : positions) cloud.Add({0, 1000, p});
    return cloud;
}

class PixelCloudTest : public CBitmapTest {};

} // namespace

TEST(WorkingPixelLuminanceTest, TableOfKinds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        PixelKind kind;
        float pixel[4];
        int32_t expected;
    };
    // Eight-bit working values are multiplied by 257, so grey 128 gives 32896, while 16-bit ones
    // keep their scale and round half up. Red sits at index 2: 1000 there weighs 0.299 and gives
    // 299. Values out of range are clamped, NaN becomes 0, and a kind that is not a float working
    // kind gives -1, which no real luminance can be.
    const Case cases[] = {
        {kPixelGreyFloat8, {128, 255}, 32896},
        {kPixelGreyFloat8, {255, 255}, 65535},
        {kPixelGreyFloat8, {300, 255}, 65535},
        {kPixelGreyFloat8, {-4, 255}, 0},
        {kPixelGreyFloat8, {nan, 255}, 0},
        // Y = 76.2449951171875 in single precision: 19594.96 + 0.5, truncated.
        {kPixelRGBAFloat8, {0, 0, 255, 255}, 19595},
        {kPixelRGBAFloat8, {255, 255, 255, 255}, 65535},
        {kPixelRGBAFloat8, {0, 255, 0, 255}, 38469},
        {kPixelGreyFloat16, {1000.49f, 65535}, 1000},
        {kPixelGreyFloat16, {1000.5f, 65535}, 1001},
        {kPixelGreyFloat16, {70000, 65535}, 65535},
        {kPixelRGBAFloat16, {70000, 70000, 70000, 65535}, 65535},
        {kPixelRGBAFloat16, {0, 0, 1000, 65535}, 299},
        {9, {1, 1, 1, 1}, -1},
        {kPixelRGBA8, {1, 1, 1, 1}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWorkingPixelLuminance16(c.pixel, c.kind), c.expected) << "kind " << c.kind << " " << c.pixel[0];
}

TEST_F(PixelCloudTest, LuminanceAtAPointOfAView)
{
    auto white = Make(10, 10, kPixelRGBA8);
    Paint(*white, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 255; });
    EXPECT_EQ(white->CreateView(0, 4, 0)->GetLuminanceAt({4.3, 5.7}), 65535);

    // Grey 128 except a void pixel at (5, 5) and a brighter column x = 0 whose pixel (0, 3) is void.
    auto grey = Make(20, 12, kPixelGrey8);
    Paint(*grey, [](int32_t x, int32_t y, uint8_t* p) {
        if ((x == 5 && y == 5) || (x == 0 && y == 3)) Grey8(p, 255, 0);
        else Grey8(p, x == 0 ? 200 : 128);
    });
    auto view = grey->CreateView(0, 4, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The point is truncated toward zero to pick the pixel whose bounds and alpha decide between a
    // sample and -1. So x = -0.5 still lands in column 0, while -1.0 and 20.0 are outside a width
    // of 20. The void pixel (5, 5) holds grey 255, so mixing it into the sample at (6, 5) would
    // push the result above 32896. NaN and 1e30 fit no int32_t and must also give -1.
    const std::pair<CDoublePoint, int32_t> cases[] = {
        {{8, 8}, 32896},
        {{8.5, 2.25}, 32896},
        {{5.5, 5.5}, -1},  // the truncated pixel is void
        {{6.0, 5.0}, 32896}, // a void neighbour does not matter
        {{-0.5, 3.0}, -1}, // truncation toward zero tests pixel (0, 3)
        {{-0.5, 4.0}, 200 * 257}, // pixel (0, 4), sampled at its own column
        {{-1.0, 4.0}, -1},
        {{20.0, 4.0}, -1},
        {{19.99, 11.99}, 32896},
        {{3.0, 12.0}, -1},
        {{nan, 4.0}, -1},
        {{1e30, 4.0}, -1},
    };
    for (const auto& [point, expected] : cases)
        EXPECT_EQ(view->GetLuminanceAt(point), expected) << point.x << "," << point.y;

    auto grey16 = Make(8, 8, kPixelGrey16);
    Paint(*grey16, [](int32_t, int32_t, uint8_t* p) {
        // A Grey16 pixel is two 16-bit words, grey then alpha, and its luminance comes back as
        // stored, without the factor 257.
        const uint16_t v[2] = {40000, 65535};
        std::memcpy(p, v, 4);
    });
    EXPECT_EQ(grey16->CreateView(0, 4, 0)->GetLuminanceAt({3.5, 3.5}), 40000);
}

TEST(PixelCloudPointsTest, TranslateMovesTheOriginAndScaleMultiplies)
{
    struct Case {
        bool translate;
        CDoublePoint offset;
        double factor;
        CDoublePoint first, second;
    };
    // Translate subtracts the offset, so (2, 2) with offset (5, 0) becomes (-3, 2). Scale
    // multiplies both coordinates, and a negative factor mirrors them: (10.5, -1) times -2 is
    // (-21, 2).
    const Case cases[] = {
        {true, {5, 0}, 1, {-3, 2}, {5.5, -1}},
        {true, {0, 0}, 1, {2, 2}, {10.5, -1}},
        {true, {-1.5, 2}, 1, {3.5, 0}, {12, -3}},
        {false, {}, 1, {2, 2}, {10.5, -1}},
        {false, {}, 0.5, {1, 1}, {5.25, -0.5}},
        {false, {}, -2, {-4, -4}, {-21, 2}},
    };
    for (const Case& c : cases) {
        CPixelCloud cloud = MakeCloud({{2, 2}, {10.5, -1}});
        if (c.translate) cloud.Translate(c.offset);
        else cloud.Scale(c.factor);
        ASSERT_EQ(cloud.GetCount(), 2u);
        EXPECT_EQ(cloud.GetPoints()[0].position, c.first);
        EXPECT_EQ(cloud.GetPoints()[1].position, c.second);
        EXPECT_EQ(cloud.GetPoints()[1].luminance, 1000);
    }
    CPixelCloud cloud = MakeCloud({{2, 2}});
    cloud.Update(4.0);
    EXPECT_EQ(cloud.GetPoints()[0].position, (CDoublePoint{2, 2}));
}

TEST(NeighbourhoodPatternTest, PatternIsTheCentreDiagonalsAndAnOddCheckerboardWithin45)
{
    const auto& pattern = GetNeighbourhoodPattern();
    std::set<std::pair<int32_t, int32_t>> expected{{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // Offsets up to 6 cover the disc, since 7 * 7 = 49 is already over 45. The remainder is
    // compared with 0 and not with 1 because in C++ it is -1 for a negative odd sum.
    for (int32_t dy = -6; dy <= 6; ++dy)
        for (int32_t dx = -6; dx <= 6; ++dx)
            if ((dx + dy) % 2 != 0 && dx * dx + dy * dy <= 45) expected.insert({dx, dy});
    std::set<std::pair<int32_t, int32_t>> actual;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const int32_t r2 = pattern[i].x * pattern[i].x + pattern[i].y * pattern[i].y;
        // The first 57 entries lie within radius 6, and the 24 after them have squared distances
        // 37, 41 or 45, so the order of the table matters as well as its contents.
        EXPECT_EQ(r2 > 36, i >= 57) << i;
        actual.insert({pattern[i].x, pattern[i].y});
    }
    EXPECT_EQ(actual, expected);
    // The sets compared above hide duplicates; the count shows that there are none.
    EXPECT_EQ(pattern.size(), 81u);
    EXPECT_EQ(pattern[0], CIntPoint(0, 0));
    EXPECT_EQ(pattern[18], CIntPoint(-1, 0));
    EXPECT_EQ(pattern[80], CIntPoint(-3, -6));
}

TEST_F(PixelCloudTest, NeighbourhoodKeepsThePointsInsideInPatternOrder)
{
    // Void for x >= 30: a neighbourhood there is empty.
    auto bitmap = Make(40, 30, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) { x >= 30 ? Grey8(p, 255, 0) : Grey8(p, x + y); });
    auto view = bitmap->CreateView(0, 4, 0);
    const auto& pattern = GetNeighbourhoodPattern();

    CPixelCloud cloud;
    // At x = 3 the 15 offsets left of -3 fall off the bitmap and are dropped, leaving 66 points.
    // The other sides stay clear: x reaches 9 and y runs from 9 to 21.
    SampleNeighbourhood(*view, {3, 15}, cloud);
    size_t k = 0;
    for (const CIntPoint& offset : pattern) {
        if (offset.x < -3) continue;
        ASSERT_LT(k, cloud.GetCount());
        const CPixelCloudPoint& point = cloud.GetPoints()[k++];
        EXPECT_EQ(point.position, (CDoublePoint{3.0 + offset.x, 15.0 + offset.y}));
        EXPECT_EQ(point.luminance, (3 + offset.x + 15 + offset.y) * 257);
        EXPECT_EQ(point.tag, 0);
    }
    EXPECT_EQ(k, cloud.GetCount());
    EXPECT_LT(cloud.GetCount(), 81u);

    SampleNeighbourhood(*view, {15, 15}, cloud);
    EXPECT_EQ(cloud.GetCount(), 81u); // a second call starts empty
    // The pattern spans x from 30.5 to 42.5 here, which is void up to column 39 and outside the
    // bitmap beyond it.
    SampleNeighbourhood(*view, {36.5, 15}, cloud);
    EXPECT_EQ(cloud.GetCount(), 0u);

    // Unlike SampleNeighbourhood, this call appends to the cloud. The stored position is the point
    // plus the offset, and a void pixel adds nothing, so the second call leaves the count at 1.
    SampleLuminanceAt(2, -1, cloud, *view, {10.25, 5});
    ASSERT_EQ(cloud.GetCount(), 1u);
    EXPECT_EQ(cloud.GetPoints()[0].position, (CDoublePoint{12.25, 4}));
    SampleLuminanceAt(0, 0, cloud, *view, {31, 5});
    EXPECT_EQ(cloud.GetCount(), 1u);
}
