#include "engine/render/FFT.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

using namespace Vantor;

namespace {

class FFTTest : public ::testing::Test {
protected:
    // Fills the patch from f(j1, j2) and transforms it.
    template <class F>
    static void Fill(CFFT& fft, F f)
    {
        double** a = fft.GetData();
        ASSERT_NE(a, nullptr);
        for (int j1 = 0; j1 < fft.GetSize1(); ++j1)
            for (int j2 = 0; j2 < fft.GetSize2(); ++j2) a[j1][j2] = f(j1, j2);
        ASSERT_TRUE(fft.Transform());
    }
};

const double kPi = std::acos(-1.0);

} // namespace

TEST_F(FFTTest, ImpulseGivesAFlatSpectrum)
{
    CFFT fft(4, 8);
    Fill(fft, [](int j1, int j2) { return j1 == 0 && j2 == 0 ? 3.0 : 0.0; });
    for (int k1 = 0; k1 < 4; ++k1)
        for (int k2 = 0; k2 <= 4; ++k2) {
            EXPECT_NEAR(fft.GetData()[k1][2 * k2], 3.0, 1e-12);
            EXPECT_NEAR(fft.GetData()[k1][2 * k2 + 1], 0.0, 1e-12);
        }
}

TEST_F(FFTTest, SpectrumLayoutAndSignOfTheExponent)
{
    // sin along the second axis at frequency 1: with exp(+i...) the coefficient is +i * N1 * N2 / 2.
    CFFT fft(4, 16);
    Fill(fft, [](int, int j2) { return 5.0 + std::sin(2 * kPi * j2 / 16) + std::cos(2 * kPi * 3 * j2 / 16); });
    double** F = fft.GetData();
    EXPECT_NEAR(F[0][0], 5.0 * 64, 1e-9);      // the mean times N1 * N2
    EXPECT_NEAR(F[0][2 * 1], 0.0, 1e-9);
    EXPECT_NEAR(F[0][2 * 1 + 1], 32.0, 1e-9);  // sin: imaginary, positive
    EXPECT_NEAR(F[0][2 * 3], 32.0, 1e-9);      // cos: real
    EXPECT_NEAR(F[1][2 * 3], 0.0, 1e-9);

    // A cosine along the first axis lands in rows k1 and N1 - k1 of column 0.
    CFFT rows(8, 4);
    Fill(rows, [](int j1, int) { return std::cos(2 * kPi * 3 * j1 / 8); });
    EXPECT_NEAR(rows.GetData()[3][0], 16.0, 1e-9);
    EXPECT_NEAR(rows.GetData()[5][0], 16.0, 1e-9);
    EXPECT_NEAR(rows.GetData()[0][0], 0.0, 1e-9);
}

TEST_F(FFTTest, DirectionRatioOfConstantAndCosinePatches)
{
    CFFT flat(16, 16);
    Fill(flat, [](int, int) { return 100.0; });
    EXPECT_EQ(flat.GetDirectionRatio(), -1);
    EXPECT_EQ(flat.GetInverseDirectionRatio(), -1);

    // mean + A cos along the second axis: the largest double above A = mean / sqrt(75), flat below.
    const double mean = 100.0, threshold = mean / std::sqrt(75.0);
    CFFT strong(16, 16);
    Fill(strong, [&](int, int j2) { return mean + 1.05 * threshold * std::cos(2 * kPi * 4 * j2 / 16); });
    EXPECT_EQ(strong.GetDirectionRatio(), DBL_MAX);
    EXPECT_EQ(strong.GetInverseDirectionRatio(), 0);

    CFFT weak(16, 16);
    Fill(weak, [&](int, int j2) { return mean + 0.95 * threshold * std::cos(2 * kPi * 4 * j2 / 16); });
    EXPECT_EQ(weak.GetDirectionRatio(), -1);
}

TEST_F(FFTTest, CoefficientsCountTowardTheirDirection)
{
    // N1 = N2 = 16: (k1 1, k2 4) counts toward the second axis, (4, 1) toward the first,
    // (0, 1) toward neither.
    auto ratio = [](double a14, double a41, double a01) {
        CFFT fft(16, 16);
        double** F = fft.GetData();
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 18; ++j) F[i][j] = 0;
        F[1][2 * 4] = a14;
        F[4][2 * 1] = a41;
        F[0][2 * 1] = a01;
        return fft.GetDirectionRatio();
    };
    EXPECT_DOUBLE_EQ(ratio(30, 10, 0), 9.0);
    EXPECT_DOUBLE_EQ(ratio(30, 10, 1000), 9.0);
    EXPECT_EQ(ratio(30, 0, 0), DBL_MAX);
    EXPECT_DOUBLE_EQ(ratio(10, 30, 0), 1.0 / 9.0);
}

TEST_F(FFTTest, InvalidSizesGiveNoBuffers)
{
    CFFT fft(0, 16);
    EXPECT_FALSE(fft.IsValid());
    EXPECT_EQ(fft.GetData(), nullptr);
    EXPECT_FALSE(fft.Transform());
}

TEST(FFTWithoutLibrary, TransformFailsOnEveryCall)
{
    // A fresh process, so the one load attempt finds nothing.
    EXPECT_EXIT(
        {
            SetFFTLibraryPath("/nonexistent/libquilvant-fft2d.so");
            CFFT fft(4, 4);
            const bool any = fft.Transform() || fft.Transform();
            std::exit(any ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
