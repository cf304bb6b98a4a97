/*
 * Checks the fitting of a gamma model, y = gain × x^gamma, to a pair of measured luminance curves
 * that are inverses of each other. The first tests cover the steps one by one: turning a table and
 * histogram into weighted points, smoothing them, measuring a model's error and limiting the start
 * values. The later ones build whole corrections through FitPair, run FitGammaCurves and read the
 * model back from both. The second correction has to carry the exact inverse of the first one's
 * model. Noise is computed from the index, so results repeat from run to run.
 */
#include "engine/render/colour/GammaCurveFitting.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

// Gives the bins from first up to but not including end a count of 100 and leaves the others at
// zero. The end must not exceed the size.
std::vector<uint32_t> Uniform(uint32_t size, uint32_t first, uint32_t end)
{
    std::vector<uint32_t> histogram(size, 0);
    for (uint32_t v = first; v < end; ++v) histogram[v] = 100;
    return histogram;
}

// Small deterministic noise in [-amplitude, amplitude].
double Noise(uint32_t i, double amplitude)
{
    // Unsigned arithmetic wraps around by definition, so the same index gives the same noise on
    // any platform.
    uint32_t state = i * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 1274126177u;
    // The remainder runs from 0 to 10000: 0 gives -amplitude, 5000 gives 0 and 10000 gives
    // +amplitude.
    return amplitude * (2.0 * (state % 10001) / 10000.0 - 1.0);
}

// A luminance curve f over [0, end) with the quantiles of a uniform histogram over that range.
void MeasureLuminance(CColorCorrection& correction, uint32_t end, const std::function<double(double)>& f)
{
    CChannelCurve& curve = correction.GetCurve(kLuminanceCurve);
    // For an end of 256 the six quantiles are 4, 8, 16, 32, 128 and 248. They are set by hand and
    // must rise, since slots 1 and 5 bound the range over which the error is measured below.
    FillCurve(curve, 0, end, f, {end / 64, end / 32, end / 16, end / 8, end / 2, end - end / 32});
}

// One known model to recover. Gamma and gain describe the first curve; the second is computed from
// them as the inverse.
struct CFitCase {
    const char* name;
    PixelKind kind;
    double gamma;
    double gain;
    uint32_t endA; // A's measured range; B's covers A's values
    double noise;
};

// Fits a correction a measured as gain × x^gamma (plus noise) and b as its inverse.
bool FitPair(const CFitCase& c, CSmartPtr<CColorCorrection>& a, CSmartPtr<CColorCorrection>& b)
{
    a = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, c.kind);
    b = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, c.kind);
    const uint32_t size = a->GetTableSize();
    // The highest value the first curve reaches, plus one because the end is exclusive, and capped
    // at the table size. With gamma 1.3 and gain 0.95 × 255^-0.3 the curve reaches 242.25 at 255,
    // so the second range ends at 243.
    const uint32_t endB = std::min<uint32_t>(size, static_cast<uint32_t>(c.gain * std::pow(c.endA - 1, c.gamma)) + 1);
    MeasureLuminance(*a, c.endA, [&](double x) { return c.gain * std::pow(x, c.gamma) + Noise(x, c.noise); });
    // Solves y = gain × x^gamma for x. The offset of 7 gives the second curve other noise than the
    // first at the same index.
    MeasureLuminance(*b, endB, [&](double y) { return std::pow(y / c.gain, 1 / c.gamma) + Noise(y + 7, c.noise); });
    return FitGammaCurves(*a, Uniform(size, 0, c.endA), *b, Uniform(size, 0, endB));
}

} // namespace

TEST(GammaFitPoints, OnePointPerWeightedDefinedEntryWhenTheBinsAreNarrow)
{
    std::vector<float> table(256);
    for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<float>(i);
    table[20] = kNaN;
    std::vector<uint32_t> histogram(256, 3);
    histogram[10] = 0;
    const CFitPoints points = BuildFitPoints(0, 256, 256, table, histogram, FitPointUnit(256));
    ASSERT_EQ(points.Size(), 254u);
    // Entries 0 to 9 become points 0 to 9 and entry 11 becomes point 10, so point 11 is entry 12.
    // The unit is a tenth of the table size, 25.6 for 256 entries.
    EXPECT_FLOAT_EQ(points.x[11], 12 / 25.6f); // indices 10 and 20 are left out
    EXPECT_FLOAT_EQ(points.x[253], 255 / 25.6f);
    EXPECT_FLOAT_EQ(points.weight[0], 3);
    EXPECT_FLOAT_EQ(points.y[100], points.x[100]); // smoothing keeps the inside of a straight line
}

TEST(GammaFitPoints, WideBinsGiveWeightedMeansScaledByTheTableSize)
{
    std::vector<float> table(256);
    for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<float>(i);
    const CFitPoints points = BuildFitPoints(0, 256, 16, table, {}, FitPointUnit(256));
    ASSERT_EQ(points.Size(), 16u);
    // An empty histogram counts each entry once. The first bin includes its upper edge: 17 entries
    // with the mean 8. The last one is left with 15, from 241 to 255.
    EXPECT_FLOAT_EQ(points.x[0], 8 / 25.6f);  // 0 ..= 16
    EXPECT_FLOAT_EQ(points.weight[0], 17);
    EXPECT_FLOAT_EQ(points.x[1], 24.5f / 25.6f); // 17 ..= 32
    EXPECT_FLOAT_EQ(points.x[15], 248 / 25.6f);  // 241 ..= 255, closed by the end
    EXPECT_FLOAT_EQ(points.weight[15], 15);

    std::vector<float> wide(65536);
    for (uint32_t i = 0; i < 65536; ++i) wide[i] = static_cast<float>(i);
    const CFitPoints widePoints = BuildFitPoints(0, 65536, 256, wide, {}, FitPointUnit(65536));
    ASSERT_EQ(widePoints.Size(), 256u);
    // The bins are 256 wide here; the first again takes in its upper edge, so the mean of 0 to 256
    // is 128, divided by a tenth of 65536.
    EXPECT_FLOAT_EQ(widePoints.x[0], 128 / 6553.6f);
    EXPECT_EQ(FitPointUnit(200), 25.6); // a curve ending low counts as 8-bit
}

TEST(GammaFitPoints, SmoothingKeepsTheSumAndLeavesShortRunsAlone)
{
    std::vector<float> values{0, 0, 10, 0, 0};
    SmoothFitValues(values);
    // The spike keeps 0.6 of its 10 and gives 0.2 to each neighbour, and 2 + 6 + 2 is still 10.
    // The same weights leave a straight line as it is, since the two neighbours average to the
    // middle value.
    const std::vector<float> expected{0, 2, 6, 2, 0};
    for (size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], expected[i]) << i;

    std::vector<float> four{1, 5, 2, 8};
    // Four values are too few to smooth and come back unchanged.
    SmoothFitValues(four);
    EXPECT_EQ(four, (std::vector<float>{1, 5, 2, 8}));
}

TEST(GammaModelError, WeightedMeanSquareAndNaNWithoutWeight)
{
    std::vector<float> table(256, kNaN);
    for (uint32_t i = 0; i < 4; ++i) table[i] = static_cast<float>(2 * i);
    const std::vector<uint32_t> histogram{1, 1, 0, 2};
    // The table holds y = 2x, so gamma 1 with gain 2 fits without error. Gamma comes before gain
    // in the arguments.
    EXPECT_DOUBLE_EQ(GammaModelError(0, 4, table, 1, 2, histogram), 0);
    // Model y = x: errors 0, 1, (skipped), 9 × 2.
    EXPECT_DOUBLE_EQ(GammaModelError(0, 4, table, 1, 1, histogram), 19.0 / 4);
    // Entries from 4 on are undefined, so no weight remains and the result is NaN instead of a
    // perfect 0. Comparisons with NaN are false, so a caller has to test for it.
    EXPECT_TRUE(std::isnan(GammaModelError(4, 200, table, 1, 1, {})));
    EXPECT_TRUE(std::isnan(GammaModelError(CFitPoints{}, 1, 1)));
}

TEST(CurveFittingGammaOptimizer, StartValuesAreLimitedToTheBounds)
{
    // Empty point sets are enough, as the test reads back the limited start values and runs no
    // fit.
    const CFitPoints none;
    CCurveFittingGammaOptimizer high(none, none, 7, 1e-6);
    EXPECT_DOUBLE_EQ(high.GetGamma(), 5);
    // 2e-5 is 0.2 × 10^(1 - 5): the limit on the gain goes with the gamma after that has been
    // limited itself.
    EXPECT_NEAR(high.GetGain(), 2e-5, 1e-12);
    CCurveFittingGammaOptimizer low(none, none, 0.01, -1e3);
    EXPECT_DOUBLE_EQ(low.GetGamma(), 0.2);
    EXPECT_NEAR(low.GetGain(), 5 * std::pow(10, 0.8), 1e-9);
    EXPECT_EQ(high.GetGammaVariable()->GetStep(), 0.0001);
}

TEST(FitGammaCurves, IdentityCurvesGiveTheUnitModel)
{
    const CFitCase identity{"identity", kPixelRGBA8, 1, 1, 256, 0};
    CSmartPtr<CColorCorrection> a;
    CSmartPtr<CColorCorrection> b;
    ASSERT_TRUE(FitPair(identity, a, b));
    EXPECT_NEAR(a->GetGamma(), 1, 1e-3);
    EXPECT_NEAR(a->GetGain(), 1, 1e-2);
    EXPECT_NEAR(b->GetGamma(), 1, 1e-3);
}

TEST(FitGammaCurves, RecoversKnownModelsFromExactAndNoisyCurves)
{
    // A gain written as a factor times 255^(1 - gamma) makes the curve reach that factor of full
    // scale: 0.9 × 255^0.2 × 255^0.8 is 229.5. This keeps the curves within the table; the 16-bit
    // cases do the same with 65535.
    const CFitCase cases[] = {
        {"gain only", kPixelGrey8, 1.0, 0.8, 256, 0},
        {"brightening", kPixelRGBA8, 0.8, 0.9 * std::pow(255, 0.2), 256, 0},
        {"darkening", kPixelRGBA8, 1.3, 0.95 * std::pow(255, -0.3), 256, 0},
        {"darkening, noisy", kPixelRGBA8, 1.3, 0.95 * std::pow(255, -0.3), 256, 2},
        {"brightening, noisy", kPixelGrey8, 0.8, 0.9 * std::pow(255, 0.2), 256, 2},
        {"16-bit", kPixelRGBA16, 1.2, 0.9 * std::pow(65535, -0.2), 65536, 0},
        {"16-bit, noisy", kPixelGrey16, 0.9, std::pow(65535, 0.1), 60000, 300},
    };
    for (const CFitCase& c : cases) {
        CSmartPtr<CColorCorrection> a;
        CSmartPtr<CColorCorrection> b;
        ASSERT_TRUE(FitPair(c, a, b)) << c.name;
        const double tolerance = c.noise > 0 ? 0.03 : 0.01;
        EXPECT_NEAR(a->GetGamma(), c.gamma, tolerance) << c.name;
        // The fitted curve, where it matters, lies within a level or two of the true one.
        const double level = (a->GetTableSize() / 256.0) * (c.noise > 0 ? 2 : 1);
        // Compares at 15 points, 16 to 240 for an end of 256. The curves are compared as well as
        // the parameters because a small error in gamma can be balanced by the gain.
        for (double x = c.endA / 16.0; x < c.endA; x += c.endA / 16.0) {
            EXPECT_NEAR(a->GetGain() * std::pow(x, a->GetGamma()), c.gain * std::pow(x, c.gamma), level)
                << c.name << " at " << x;
        }
        // Equality to the last digits is expected because the second model is derived from the
        // first: y = g × x^c gives x = (1 / g)^(1 / c) × y^(1 / c).
        EXPECT_DOUBLE_EQ(b->GetGamma(), 1 / a->GetGamma()) << c.name;
        EXPECT_DOUBLE_EQ(b->GetGain(), std::pow(1 / a->GetGain(), 1 / a->GetGamma())) << c.name;
    }
}

TEST(FitGammaCurves, SixteenBitPairWithOneCurveEndingLowIsFittedInOneUnit)
{
    // One curve of the pair ends at or below 256, the other above: both are still fitted in the
    // unit of the first, so the model and its inverse describe the same mapping.
    const CFitCase cases[] = {
        {"dark first", kPixelGrey16, 1.5, 0.1, 200, 0},
        {"dark partner", kPixelGrey16, 1.5, 199 / std::pow(999, 1.5), 1000, 0},
    };
    for (const CFitCase& c : cases) {
        CSmartPtr<CColorCorrection> a;
        CSmartPtr<CColorCorrection> b;
        ASSERT_TRUE(FitPair(c, a, b)) << c.name;
        // Makes sure that the case still has one end on each side of 256. For "dark first" the
        // ends are 200 and 281, as 0.1 × 199^1.5 is about 280.7.
        EXPECT_NE(a->GetCurve(kLuminanceCurve).end <= 256, b->GetCurve(kLuminanceCurve).end <= 256) << c.name;
        EXPECT_NEAR(a->GetGamma(), 1.5, 0.03) << c.name;
        // The top of the true curve; the fit may be off by a hundredth of it, about 2.8 for "dark
        // first".
        const double range = c.gain * std::pow(c.endA - 1, c.gamma);
        for (double x = c.endA / 8.0; x < c.endA; x += c.endA / 8.0) {
            EXPECT_NEAR(a->GetGain() * std::pow(x, a->GetGamma()), c.gain * std::pow(x, c.gamma), range / 100)
                << c.name << " at " << x;
        }
    }
}

TEST(FitGammaCurves, PoorFitTriesAGainOnlyModelAndKeepsTheBetterOne)
{
    struct {
        const char* name;
        std::function<double(double)> curveA;
        std::function<double(double)> curveB;
        bool gainOnlyWins; // so that both outcomes are covered
    } cases[] = {
        {"step", [](double x) { return x < 128 ? 20.0 : 235.0; }, [](double y) { return y < 128 ? 60.0 : 190.0; }, false},
        {"wave", [](double x) { return x + 60 * std::sin(x / 12); }, [](double y) { return y - 60 * std::sin(y / 12); },
         true},
    };
    for (const auto& c : cases) {
        CSmartPtr<CColorCorrection> a = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA8);
        CSmartPtr<CColorCorrection> b = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA8);
        MeasureLuminance(*a, 256, c.curveA);
        MeasureLuminance(*b, 256, c.curveB);
        const std::vector<uint32_t> histogram = Uniform(256, 0, 256);
        const CGammaFitCurve curveA{0, 256, a->GetCurve(kLuminanceCurve).Table(), histogram};
        const CGammaFitCurve curveB{0, 256, b->GetCurve(kLuminanceCurve).Table(), histogram};
        // The error of a model is the worse of the two sides, the second judged with the inverse
        // model. Both are taken between quantile slots 1 and 5, here 8 to 248, so the ends of the
        // curves do not count.
        const auto error = [&](double gamma, double gain) {
            const CChannelCurve& la = a->GetCurve(kLuminanceCurve);
            const CChannelCurve& lb = b->GetCurve(kLuminanceCurve);
            return std::max(GammaModelError(la.quantile[1], la.quantile[5], la.Table(), gamma, gain, histogram),
                            GammaModelError(lb.quantile[1], lb.quantile[5], lb.Table(), 1 / gamma,
                                            std::pow(1 / gain, 1 / gamma), histogram));
        };
        double gamma = 1;
        double gain = 1;
        // Repeats the two fits that FitGammaCurves chooses between, from the same unit start, to
        // know which result it should keep.
        FitGammaModel(curveA, curveB, gamma, gain, kFitGamma | kFitGain);
        double gainOnlyGamma = 1;
        double gainOnly = 1;
        // With the gain alone to fit, gamma stays at 1, which is why the comparison below passes
        // 1.
        FitGammaModel(curveA, curveB, gainOnlyGamma, gainOnly, kFitGain);
        // The full fit has to be bad enough for the second attempt to be made at all.
        ASSERT_GT(error(gamma, gain), 250) << c.name;
        // On a tie the simpler model wins.
        const bool gainOnlyWins = error(1, gainOnly) <= error(gamma, gain);
        ASSERT_EQ(gainOnlyWins, c.gainOnlyWins) << c.name;

        ASSERT_TRUE(FitGammaCurves(*a, histogram, *b, histogram)) << c.name;
        EXPECT_DOUBLE_EQ(a->GetGamma(), gainOnlyWins ? 1 : gamma) << c.name;
        EXPECT_DOUBLE_EQ(a->GetGain(), gainOnlyWins ? gainOnly : gain) << c.name;
    }
}

TEST(FitGammaCurves, NothingToFitStoresTheUnitModelAndFails)
{
    CSmartPtr<CColorCorrection> a = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA8);
    CSmartPtr<CColorCorrection> b = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA8);
    MeasureLuminance(*a, 256, [](double x) { return x; });
    MeasureLuminance(*b, 256, [](double x) { return x; });
    const std::vector<uint32_t> empty(256, 0);
    // The curves themselves are fine, but no entry has any weight. The call fails and still writes
    // gamma 1 and gain 1 to both corrections, so they hold a usable model.
    EXPECT_FALSE(FitGammaCurves(*a, empty, *b, empty));
    EXPECT_EQ(a->GetGamma(), 1);
    EXPECT_EQ(a->GetGain(), 1);
    EXPECT_EQ(b->GetGamma(), 1);
    EXPECT_EQ(b->GetGain(), 1);

    CSmartPtr<CColorCorrection> wide = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA16);
    // An 8-bit table of 256 entries cannot be paired with a 16-bit one of 65536.
    EXPECT_FALSE(FitGammaCurves(*a, Uniform(256, 0, 256), *wide, Uniform(65536, 0, 65536)));
}
