#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/SlopeLimit.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

std::vector<float> Values(std::initializer_list<float> values)
{
    return std::vector<float>(values);
}

// An 8-bit colour correction whose luminance curve is its model gain × i.
CSmartPtr<CColorCorrection> ColourCorrectionWithLinearLuminance(uint32_t flags, double gain = 1)
{
    CSmartPtr<CColorCorrection> correction = CreateColorCorrectionLike(flags, kPixelRGBA8);
    FillCurve(correction->GetCurve(kLuminanceCurve), 0, 256, [gain](double i) { return gain * i; },
              {4, 8, 16, 32, 128, 248, 252, 254, 255, 255, 255});
    correction->SetGammaModel(1, gain);
    return correction;
}

} // namespace

TEST(LimitSlopes, ChangesNothingWithoutAnyRise)
{
    const std::vector<float> bounds(5, 1);
    for (std::vector<float> values : {Values({0, 0, 0, 0, 0}), Values({7, 0, kNaN, 0, 0})}) {
        const std::vector<float> before = values;
        LimitSlopes(values, bounds, bounds, kSlopeExcessFromTop);
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_TRUE(values[i] == before[i] || (std::isnan(values[i]) && std::isnan(before[i]))) << i;
        }
    }
}

TEST(LimitSlopes, SteepRunHandsItsRiseToTheNeighboursWithinTheirBounds)
{
    struct {
        const char* name;
        std::vector<float> values;
        float lower;
        float upper;
        int32_t mode;
        std::vector<float> expected;
    } cases[] = {
        // A steep slope in the middle: half before (nearest first), the rest after.
        {"middle", Values({0, 1, 2, 7, 8, 9, 10}), 0.5f, 2, kSlopeExcessDropped, Values({0, 1.5f, 3.5f, 5.5f, 7.5f, 9, 10})},
        // A flat slope is raised; the missing rise is taken from both sides.
        {"raised", Values({0, 2, 4, 4, 6, 8}), 1, 3, kSlopeExcessDropped, Values({0, 2, 3.5f, 4.5f, 6, 8})},
        // At the end nothing lies after the run: mode 0 hands the rest back from the top...
        {"from top", Values({0, 1, 2, 3, 4, 10}), 0.5f, 2, kSlopeExcessFromTop, Values({0, 2, 4, 6, 8, 10})},
        // ...mode 1 loses it, so the total rise shrinks.
        {"dropped", Values({0, 1, 2, 3, 4, 10}), 0.5f, 2, kSlopeExcessDropped, Values({0, 1, 2, 4, 6, 8})},
        // The first slope is never tested.
        {"first slope", Values({0, 9, 10, 11}), 0.5f, 2, kSlopeExcessFromTop, Values({0, 9, 10, 11})},
    };
    for (auto& c : cases) {
        const std::vector<float> lower(c.values.size(), c.lower);
        const std::vector<float> upper(c.values.size(), c.upper);
        LimitSlopes(c.values, lower, upper, c.mode);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(c.values[i], c.expected[i]) << c.name << " " << i;
    }
}

TEST(LimitSlopes, AnUndefinedEntryStaysLocal)
{
    std::vector<float> values = Values({0, 1, kNaN, 3, 4, 10, 11});
    const std::vector<float> lower(values.size(), 0.5f);
    const std::vector<float> upper(values.size(), 2);
    LimitSlopes(values, lower, upper, kSlopeExcessDropped);
    // The steep slope (4 to 10) hands half its excess down past the undefined slopes to the first
    // one and the other half to the slope after it; the rest is dropped.
    EXPECT_TRUE(std::isnan(values[2]));
    EXPECT_FLOAT_EQ(values[1], 2);
    EXPECT_FLOAT_EQ(values[3], 4);
    EXPECT_FLOAT_EQ(values[4], 6);
    EXPECT_FLOAT_EQ(values[5], 8);
    EXPECT_FLOAT_EQ(values[6], 10);
}

TEST(FinishColorCurves, DarkOnlyMeasurementGivesFiniteCurvesFollowingTheLuminance)
{
    // Every pixel of both images is black: each curve is measured at 0 only, mapping to 0.
    std::vector<uint32_t> dark(256, 0);
    dark[0] = 1000;
    CSmartPtr<CColorCorrection> correction = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA8);
    for (uint32_t c = 0; c < kColorCurveCount; ++c) correction->GetCurve(c).MatchHistograms(dark, dark);
    correction->SetGammaModel(1, 1);
    correction->ShapeLuminanceToGamma();
    correction->FinishColorCurves();
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        const CChannelCurve& curve = correction->GetCurve(c);
        ASSERT_TRUE(AllFinite(curve)) << c;
        for (uint32_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(curve.table[i], static_cast<float>(i)) << c << " " << i;
    }
}

TEST(FinishColorCurves, TailJumpEndsTheReliablePartOfAChannel)
{
    for (const bool findJump : {true, false}) {
        CSmartPtr<CColorCorrection> correction =
            ColourCorrectionWithLinearLuminance(findJump ? kColorCorrectionFindTailJump : 0);
        for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
            FillCurve(correction->GetCurve(c), 0, 200, [](double i) { return i < 190 ? i : i + 40; });
        }
        correction->FinishColorCurves();
        const CChannelCurve& red = correction->GetCurve(kRedCurve);
        EXPECT_EQ(red.state, ECurveState::Shaped);
        EXPECT_FLOAT_EQ(red.table[189], 189);
        EXPECT_FLOAT_EQ(red.table[195], findJump ? 195 : 235) << findJump;
        EXPECT_FLOAT_EQ(red.table[210], findJump ? 210 : 210 * 239.0f / 199) << findJump;
    }
}

TEST(FinishColorCurves, ShortTailIsNotSearchedForAJump)
{
    CSmartPtr<CColorCorrection> correction = ColourCorrectionWithLinearLuminance(kColorCorrectionFindTailJump);
    // Eleven defined entries (fewer than 256 / 5 / 4) with a jump among them.
    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
        FillCurve(correction->GetCurve(c), 189, 200, [](double i) { return i < 195 ? i : i + 40; });
    }
    correction->FinishColorCurves();
    const CChannelCurve& red = correction->GetCurve(kRedCurve);
    EXPECT_FLOAT_EQ(red.table[197], 237);
    EXPECT_FLOAT_EQ(red.table[100], 100); // the head follows the model through table[189]
}

TEST(FinishColorCurves, ChannelWithoutMeasurementFollowsTheLuminance)
{
    CSmartPtr<CColorCorrection> correction = ColourCorrectionWithLinearLuminance(kMeasuredColorCorrectionFlags);
    correction->FinishColorCurves();
    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
        const CChannelCurve& curve = correction->GetCurve(c);
        ASSERT_TRUE(AllFinite(curve)) << c;
        EXPECT_FLOAT_EQ(curve.table[100], 100) << c;
    }
}

TEST(FinishColorCurves, PullsTheColourLuminanceOntoTheLuminanceCurveAboveTheMedian)
{
    CSmartPtr<CColorCorrection> correction = ColourCorrectionWithLinearLuminance(kColorCorrectionPullLuminance, 0.8);
    const double factors[] = {0, 0.7, 0.8, 0.9};
    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
        FillCurve(correction->GetCurve(c), 0, 256, [&](double i) { return factors[c] * i; });
    }
    correction->FinishColorCurves();
    const float* red = correction->GetCurve(kRedCurve).table;
    const float* green = correction->GetCurve(kGreenCurve).table;
    const float* blue = correction->GetCurve(kBlueCurve).table;
    for (uint32_t j = 248; j < 256; ++j) {
        EXPECT_NEAR(0.299f * red[j] + 0.587f * green[j] + 0.114f * blue[j], 0.8f * j, 0.05) << j;
        EXPECT_NEAR(red[j] / blue[j], 7.0 / 9, 0.01) << j; // the balance between the channels stays
    }
    EXPECT_FLOAT_EQ(red[100], 70); // below the median: untouched
    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
        const CChannelCurve& curve = correction->GetCurve(c);
        ASSERT_TRUE(AllFinite(curve)) << c;
        for (uint32_t i = 1; i < 256; ++i) ASSERT_GE(curve.table[i], curve.table[i - 1]) << c << " " << i;
    }
}

TEST(FinishColorCurves, LeavesGreyCorrectionsAlone)
{
    CSmartPtr<CColorCorrection> grey = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelGrey8);
    FillCurve(grey->GetCurve(kLuminanceCurve), 0, 256, [](double i) { return i; }, {0, 0, 0, 0, 128, 248});
    grey->FinishColorCurves();
    grey->LimitColorSlopes(2, 5);
    EXPECT_TRUE(grey->GetCurve(kRedCurve).IsVoid());
    EXPECT_FLOAT_EQ(grey->GetCurve(kLuminanceCurve).table[200], 200);
}
