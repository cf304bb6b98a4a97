// The bicubic sampler and the neighbourhood filters of a view.
#include "engine/imagestore/tests/BitmapTesting.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/BicubicSampling.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace BitmapTesting;

uint8_t* At(CMultiResolutionBitmapView& view, int32_t x, int32_t y)
{
    return view.GetPixelAddress(CIntPoint(x, y));
}

class BitmapSamplingTest : public CBitmapTest {};

// At whole positions the phase is 0 both ways, so the neighbours must add nothing and the sample
// has to equal the converted centre pixel exactly, without a tolerance.
TEST_F(BitmapSamplingTest, SampleAtWholePixelPositionsGivesThePixelInEveryKind)
{
    for (PixelKind kind : kStoredKinds) {
        // Wider than one tile of every kind, so samples straddle tile seams too.
        auto bitmap = Make(800, 30, kind);
        FillLevel0(*bitmap, 3);
        auto view = bitmap->CreateView(0, 4, 0);
        const PixelConverter toWorking = GetPixelConverter(kind, GetFloatPixelKind(kind));
        // Row 0, row 29, column 0 and column 799 lack a neighbour on one side; 511 and 512 lie on
        // either side of a seam between 512-wide tiles, 723 and 724 between 724-wide ones.
        for (int32_t y : {0, 1, 14, 28, 29})
            for (int32_t x : {0, 1, 2, 359, 360, 361, 511, 512, 723, 724, 797, 798, 799}) {
                float sample[4] = {}, expected[4] = {};
                view->SampleBicubic(x, y, sample);
                toWorking(At(*view, x, y), expected);
                // Grey kinds fill two floats, grey and alpha; the other two are not compared.
                for (int c = 0; c < (IsGrayPixelKind(kind) ? 2 : 4); ++c)
                    EXPECT_EQ(sample[c], expected[c]) << "kind " << kind << " at " << x << "," << y << " channel " << c;
            }
    }
}

TEST_F(BitmapSamplingTest, HalfwayBetweenPixelsOfALinearRampGivesTheMidpoint)
{
    auto bitmap = Make(40, 20, kPixelGrey8);
    // Pixels x and x + 1 hold 10 + 5x and 15 + 5x, so halfway is 12.5 + 5x: at x = 1, between 15
    // and 20, it is 17.5. The largest grey is 10 + 5 x 39 = 205, so the ramp never wraps in a
    // byte.
    Paint(*bitmap, [](int32_t x, int32_t, uint8_t* p) { Grey8(p, 10 + 5 * x); });
    auto view = bitmap->CreateView(0, 4, 0);
    float sample[2];
    // Starts at 1 because column 0 has no left neighbour and would be sampled as an edge position,
    // not with the full kernel.
    for (int32_t x = 1; x < 37; ++x) {
        view->SampleBicubic(x + 0.5, 7, sample);
        EXPECT_NEAR(sample[0], 12.5 + 5 * x, 1e-3) << x;
        EXPECT_EQ(sample[1], 255.0f);
    }
}

TEST_F(BitmapSamplingTest, EdgePositionsBlendTwoPixelsAndOutsidePositionsAreVoid)
{
    auto bitmap = Make(20, 20, kPixelGrey8);
    Paint(*bitmap, [](int32_t, int32_t y, uint8_t* p) { Grey8(p, 10 * y); });
    auto view = bitmap->CreateView(0, 4, 0);
    float sample[2];
    // Truncation toward zero: column 0 with phase 0, row 5 with phase 128.
    view->SampleBicubic(-0.001, 5.5, sample);
    // Row 5 holds 50 and row 6 holds 60, and at the edge only these two count. The weight comes
    // from the sampler's own function, so the test fixes which pixels are blended and not the
    // shape of the curve.
    const float w = GetBicubicNearWeight(128);
    EXPECT_FLOAT_EQ(sample[0], w * 50 + (1 - w) * 60);
    EXPECT_EQ(sample[1], 255.0f);

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // -1.5 truncates to column -1, and 20.0 is the first position past the last column. NaN, the
    // infinities and 1e300 have no int32_t value, so the range must be checked before any
    // conversion. -4294967296.5 truncates to -2^32, whose low 32 bits are zero: a wrapping
    // conversion would take it for row 0.
    const double outside[][2] = {{-1.5, 5.5}, {20.0, 3.0}, {3.0, 20.0}, {nan, 3.0}, {3.0, inf}, {-inf, 1.0}, {1e300, 2.0},
                                 {2.0, -4294967296.5}};
    for (const auto& point : outside) {
        view->SampleBicubic(point[0], point[1], sample);
        // Outside the level the grey is 1.0, not the 255 that white has in a stored pixel, so
        // alpha 0 is what marks the sample as void.
        EXPECT_EQ(sample[0], 1.0f) << point[0] << "," << point[1];
        EXPECT_EQ(sample[1], 0.0f) << point[0] << "," << point[1];
    }
}

TEST_F(BitmapSamplingTest, OvershootAtASharpEdgeIsClampedToTheChannelRange)
{
    auto bitmap = Make(20, 20, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t, uint8_t* p) { Grey8(p, x < 10 ? 0 : 255); });
    auto view = bitmap->CreateView(0, 4, 0);
    float sample[2];
    // The step lies between columns 9 and 10. Here column 9 (0) falls under the kernel's negative
    // outer weight while the rest are 255, so the raw sum exceeds 255. At 8.75 the mirrored case
    // puts column 10 (255) under that weight and the sum drops below 0.
    view->SampleBicubic(10.25, 8, sample);
    EXPECT_EQ(sample[0], 255.0f);
    view->SampleBicubic(8.75, 8, sample);
    EXPECT_EQ(sample[0], 0.0f);
}

TEST_F(BitmapSamplingTest, VoidNeighboursCountAsTheCentreAndNeverBleedTheirColour)
{
    // Opaque grey 100 with void (white) pixels around: wherever the centre is opaque the sample
    // is 100, inside, across tile seams and at the edges.
    auto bitmap = Make(1000, 12, kPixelGrey8);
    Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) { (x + y) % 3 == 0 ? Grey8(p, 255, 0) : Grey8(p, 100); });
    auto view = bitmap->CreateView(0, 4, 0);
    float sample[2];
    // Steps of 0.37 and 0.61 do not divide a pixel evenly, so the phases keep changing along the
    // 33 x 1640 positions.
    for (double y = 0; y < 12; y += 0.37)
        for (double x = 0; x < 1000; x += 0.61) {
            // The centre is the pixel the position truncates to; where that one is void the sample
            // is not expected to be 100.
            if ((int32_t(x) + int32_t(y)) % 3 == 0) continue;
            view->SampleBicubic(x, y, sample);
            ASSERT_NEAR(sample[0], 100.0, 1e-3) << x << "," << y;
            ASSERT_EQ(sample[1], 255.0f);
        }
    // A 1 x 1 level gives its one pixel.
    auto one = Make(1, 1, kPixelGrey8);
    Paint(*one, [](int32_t, int32_t, uint8_t* p) { Grey8(p, 42, 200); });
    auto oneView = one->CreateView(0, 1, 0);
    // No neighbour exists in any direction, so even a half-pixel phase must return the centre,
    // with its alpha of 200 unchanged.
    oneView->SampleBicubic(0.5, 0.5, sample);
    EXPECT_EQ(sample[0], 42.0f);
    EXPECT_EQ(sample[1], 200.0f);
}

class CCountingProgress : public IProgressNotifier {
public:
    bool SetProgress(double fraction) override
    {
        ++calls;
        last = fraction;
        return true;
    }
    int calls = 0;
    // Starts outside the range of fractions, so a notifier that was never called cannot pass for
    // one that reached 0 or 1.
    double last = -1;
};

// With s the strength clamped to -1000..1000, each neighbour weighs -s/9000 and the centre 1 +
// 8s/9000. The spot becomes 118 + 144s/9000 and its neighbours 100 - 18s/9000: for 500 that is 126
// and 99, for -1000 it is 102 and 102, the plain average of the nine pixels.
struct SSharpenCase {
    int32_t strength;
    int spot;      // the single pixel of 118 on a ground of 100
    int neighbour; // its eight neighbours
};

TEST_F(BitmapSamplingTest, SharpenWeightsFollowTheClampedStrength)
{
    const SSharpenCase cases[] = {
        {1000, 134, 98}, {5000, 134, 98}, {500, 126, 99}, {-1000, 102, 102}, {-5000, 102, 102}, {0, 118, 100},
    };
    for (const SSharpenCase& c : cases) {
        auto bitmap = Make(9, 9, kPixelGrey8);
        Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) { Grey8(p, x == 4 && y == 4 ? 118 : 100, 77); });
        auto view = bitmap->CreateView(0, 4, 0);
        CCountingProgress progress;
        view->Sharpen(c.strength, &progress);
        EXPECT_EQ(At(*view, 4, 4)[0], c.spot) << c.strength;
        EXPECT_EQ(At(*view, 3, 5)[0], c.neighbour) << c.strength;
        // The weights add up to 1, so flat ground keeps its value, also in a corner where part of
        // the neighbourhood lies outside.
        EXPECT_EQ(At(*view, 0, 0)[0], 100) << c.strength;
        EXPECT_EQ(At(*view, 4, 4)[1], 77) << "alpha stays";
        // Strength 0 changes nothing and must return without reporting progress; the other
        // strengths must end on 1.0.
        EXPECT_EQ(progress.calls == 0, c.strength == 0);
        if (c.strength != 0) {
            EXPECT_EQ(progress.last, 1.0);
        }
    }
}

TEST_F(BitmapSamplingTest, SharpenFiltersVoidPixelsColourButKeepsTheirAlpha)
{
    auto bitmap = Make(5, 5, kPixelRGBA8);
    Paint(*bitmap, [](int32_t x, int32_t y, uint8_t* p) {
        const uint8_t v = x == 2 && y == 2 ? 200 : 100;
        p[0] = p[1] = p[2] = v;
        p[3] = x == 2 && y == 2 ? 0 : 255;
    });
    auto view = bitmap->CreateView(0, 4, 0);
    view->Sharpen(900, nullptr);
    const uint8_t* centre = At(*view, 2, 2);
    EXPECT_EQ(centre[0], 255); // 1.8 x 200 - 0.1 x 800 = 280, clamped
    EXPECT_EQ(centre[3], 0);
    // The void centre counts here with its own colour, 1.8 x 100 - 0.1 x (7 x 100 + 200) = 90.
    // Unlike in the bicubic sampler it is not replaced, which would have left 100.
    EXPECT_EQ(At(*view, 1, 1)[0], 90); // 100 - 100 / 10
    EXPECT_EQ(At(*view, 1, 1)[3], 255);
}

// The convolution computed directly over a copy of the pixels, edges repeated.
std::vector<uint8_t> Convolved(const std::vector<uint8_t>& grey, int32_t width, int32_t height, int32_t side,
                               const std::vector<float>& weights)
{
    std::vector<uint8_t> out(grey.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float sum = 0;
            for (int32_t r = 0; r < side; ++r)
                for (int32_t c = 0; c < side; ++c) {
                    const int32_t sx = std::clamp(x + c - side / 2, 0, width - 1);
                    // The rows of weights run from the bottom up while the columns run left to
                    // right: with side 5, weight row 0 applies to row y + 2 and weight column 0 to
                    // column x - 2.
                    const int32_t sy = std::clamp(y + side / 2 - r, 0, height - 1);
                    sum += weights[size_t(r * side + c)] * float(grey[size_t(sy * width + sx)]);
                }
            out[size_t(y * width + x)] = uint8_t(std::clamp(int(sum + 0.5f), 0, 255));
        }
    return out;
}

TEST_F(BitmapSamplingTest, ConvolutionAcrossTilesEqualsTheDirectConvolution)
{
    // Weights in sixteenths keep every sum exact, so the order of summing does not matter.
    const std::vector<float> asymmetric = {0, 1 / 16.f, 0, 0, 2 / 16.f, 0, -1 / 16.f, 3 / 16.f, 0, 0, 0, 0, 4 / 16.f,
                                           0, 0, 1 / 16.f, 0, 0, 2 / 16.f, 0, 3 / 16.f, 0, 0, 0, 1 / 16.f};
    // Both kernels add up to 16/16, so the overall brightness stays. The asymmetric one gives
    // another result when it is mirrored or transposed, which this symmetric one cannot show.
    const std::vector<float> uniform = {1 / 16.f, 1 / 16.f, 1 / 16.f, 1 / 16.f, 8 / 16.f,
                                        1 / 16.f, 1 / 16.f, 1 / 16.f, 1 / 16.f};
    const struct {
        int32_t side;
        const std::vector<float>* weights;
        int32_t width, height; // several tiles of 724, and one tile
    } cases[] = {{5, &asymmetric, 1500, 800}, {3, &uniform, 1500, 800}, {5, &asymmetric, 60, 50}, {3, &uniform, 7, 5}};
    MakeManager(64);
    for (const auto& c : cases) {
        auto bitmap = Make(c.width, c.height, kPixelGrey8, CMultiResolutionBitmap::kLevel0Only);
        std::vector<uint8_t> grey(size_t(c.width) * size_t(c.height));
        // Keeps a copy of the greys, since Convolve changes the bitmap in place and the expected
        // result needs the pixels from before.
        Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* p) {
            const auto v = uint8_t((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 7);
            grey[size_t(y * c.width + x)] = v;
            Grey8(p, v, 255);
        });
        const std::vector<uint8_t> expected = Convolved(grey, c.width, c.height, c.side, *c.weights);
        auto view = bitmap->CreateView(0, 4, 0);
        ASSERT_TRUE(view->Convolve(c.side, *c.weights, kFilterColour, nullptr));
        // Counted and checked once per case, as a failure message for each of up to 1.2 million
        // pixels would be useless.
        int64_t wrong = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) wrong += view->GetPixelAddressFast(CIntPoint(x, y))[0] != expected[size_t(y * c.width + x)];
        EXPECT_EQ(wrong, 0) << c.side << " " << c.width << "x" << c.height;
        EXPECT_EQ(bitmap->GetLastDirection(), 3);
    }
}

TEST_F(BitmapSamplingTest, ConvolveRefusesWeightsThatAreNotSquare)
{
    auto bitmap = Make(5, 5, kPixelGrey8);
    auto view = bitmap->CreateView(0, 4, 0);
    const float weights[4] = {1, 0, 0, 0};
    EXPECT_FALSE(view->Convolve(3, weights, kFilterColour, nullptr));
    // No weights do match a side of 0, as 0 x 0 = 0, so the side itself has to be refused.
    EXPECT_FALSE(view->Convolve(0, {}, kFilterColour, nullptr));
}

TEST_F(BitmapSamplingTest, ChannelFlagsSelectRedGreenBlueAndAlpha)
{
    // A kernel that takes the left neighbour: selected channels shift right by one pixel.
    const float shift[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    // The flag bits run against the stored order: 1 selects byte 2, 2 selects byte 1, 4 selects
    // byte 0, and 8 selects byte 3.
    const struct {
        int32_t flags;
        bool blue, green, red, alpha; // stored order
    } cases[] = {{1, false, false, true, false}, {2, false, true, false, false}, {4, true, false, false, false},
                 {8, false, false, false, true}};
    for (const auto& c : cases) {
        auto bitmap = Make(4, 1, kPixelRGBA8);
        Paint(*bitmap, [](int32_t x, int32_t, uint8_t* p) {
            for (int k = 0; k < 4; ++k) p[k] = uint8_t(10 * x + k + 1);
        });
        auto view = bitmap->CreateView(0, 4, 0);
        view->Convolve(3, shift, c.flags, nullptr);
        const uint8_t* p = At(*view, 2, 0);
        const bool shifted[4] = {c.blue, c.green, c.red, c.alpha};
        // Column 2 holds 21 + k and its left neighbour 11 + k. A selected channel must show the
        // neighbour's value and the others their own, so a wrong channel or direction gives a
        // different number.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], (shifted[k] ? 10 : 20) + k + 1) << "flags " << c.flags << " channel " << k;
    }
}

} // namespace
