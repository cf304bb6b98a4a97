/*
 * Checks the life of a correction object: creation for a pixel kind, cloning, combining two in
 * sequence and preparing one for use on pixels. A correction carries a luminance curve, colour
 * curves that have tables for colour kinds only, and a gamma model beside them. Filling the curves
 * from a known power law makes the expected entries computable by hand. The identity is one shared
 * object per kind, so combining or preparing must not alter it; where it is involved, an existing
 * object comes back instead of a new one.
 */
#include "engine/render/colour/ColorCorrection.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

// A measured correction whose every curve with a table is gain × i^gamma over [0, end).
CSmartPtr<CColorCorrection> GammaCorrection(PixelKind kind, double gamma, double gain, uint32_t end = 0,
                                            uint32_t flags = 0)
{
    // Passing over curves without a table lets grey kinds use the same helper. An end of 0 stands
    // for the whole table; otherwise the entries from end on are not filled. The seven positions
    // are the curve's quantiles, for size 256 the entries 4, 8, 16, 32, 128, 248 and 252.
    CSmartPtr<CColorCorrection> correction = CreateColorCorrectionLike(flags, kind);
    const uint32_t size = correction->GetTableSize();
    if (end == 0) end = size;
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        CChannelCurve& curve = correction->GetCurve(c);
        if (curve.IsVoid()) continue;
        FillCurve(curve, 0, end, [&](double i) { return gain * std::pow(i, gamma); },
                  {size / 64, size / 32, size / 16, size / 8, size / 2, size - size / 32, size - size / 64});
    }
    correction->SetGammaModel(gamma, gain);
    return correction;
}

} // namespace

TEST(ColorCorrection, SharedIdentityPerPixelKindAndNoneForOtherKinds)
{
    for (PixelKind kind : {kPixelGrey8, kPixelRGBA8, kPixelGrey16, kPixelRGBA16}) {
        CSmartPtr<CColorCorrection> identity = CreateColorCorrection(kind);
        ASSERT_TRUE(identity) << kind;
        // The second request gives the same address, so writing to a returned identity would
        // change it for all its users.
        EXPECT_EQ(CreateColorCorrection(kind).Get(), identity.Get()) << kind;
        EXPECT_TRUE(identity->IsIdentity());
        EXPECT_TRUE(identity->IsPrepared());
        EXPECT_EQ(identity->GetPixelKind(), kind);
        EXPECT_EQ(identity->GetGamma(), 1);
        EXPECT_EQ(identity->GetGain(), 1);
        const CChannelCurve& luminance = identity->GetCurve(kLuminanceCurve);
        EXPECT_EQ(luminance.table[luminance.count - 1], static_cast<float>(luminance.count - 1));
    }
    // Kinds without tables give a null pointer in both functions, so callers that take a kind from
    // outside have to test the result.
    for (PixelKind kind : {0, 5, 8, -1}) {
        EXPECT_FALSE(CreateColorCorrection(kind)) << kind;
        EXPECT_FALSE(CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kind)) << kind;
    }
}

TEST(ColorCorrection, NewCorrectionsAreResetWithTablesOfTheirKind)
{
    struct {
        PixelKind kind;
        uint32_t size;
        bool colour;
    } cases[] = {{kPixelGrey8, 256, false}, {kPixelRGBA8, 256, true}, {kPixelGrey16, 65536, false},
                 {kPixelRGBA16, 65536, true}};
    for (const auto& c : cases) {
        CSmartPtr<CColorCorrection> correction = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, c.kind);
        ASSERT_TRUE(correction);
        EXPECT_EQ(correction->GetFlags(), kMeasuredColorCorrectionFlags);
        EXPECT_EQ(correction->GetTableSize(), c.size);
        EXPECT_FALSE(correction->IsPrepared());
        EXPECT_EQ(correction->GetDepth(), 0);
        // NaN marks a model that has not been set, just as it marks undefined table entries below;
        // 0 would pass for a real value.
        EXPECT_TRUE(std::isnan(correction->GetGamma()));
        EXPECT_TRUE(std::isnan(correction->GetGain()));
        const CChannelCurve& luminance = correction->GetCurve(kLuminanceCurve);
        EXPECT_EQ(luminance.count, c.size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(luminance.table) % 16, 0u);
        EXPECT_TRUE(std::isnan(luminance.table[c.size - 1]));
        for (uint32_t ch = kRedCurve; ch <= kBlueCurve; ++ch) {
            const CChannelCurve& curve = correction->GetCurve(ch);
            // Two meanings of void meet here. IsVoid tells that a curve has no table, as with red,
            // green and blue of a grey kind; the state Void also holds for a new colour curve
            // whose table exists but has not been filled.
            EXPECT_EQ(curve.IsVoid(), !c.colour) << c.kind;
            EXPECT_TRUE(curve.bound);
            EXPECT_EQ(curve.state, ECurveState::Void);
        }
    }
}

TEST(ColorCorrection, CloneCopiesStateCurvesAndModelIntoItsOwnTables)
{
    CSmartPtr<CColorCorrection> source = GammaCorrection(kPixelRGBA8, 0.8, 2.5, 200, kMeasuredColorCorrectionFlags);
    source->SetDepth(3);
    CSmartPtr<CColorCorrection> clone = source->Clone();
    EXPECT_NE(clone.Get(), source.Get());
    EXPECT_EQ(clone->GetFlags(), kMeasuredColorCorrectionFlags);
    EXPECT_EQ(clone->GetDepth(), 3);
    EXPECT_EQ(clone->GetGamma(), 0.8);
    EXPECT_EQ(clone->GetGain(), 2.5);
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        const CChannelCurve& copied = clone->GetCurve(c);
        // A shared table would let a change to the clone reach the source. The source is filled up
        // to 200 only, so entry 220 shows that the undefined part stays undefined in the copy.
        EXPECT_NE(copied.table, source->GetCurve(c).table);
        EXPECT_EQ(copied.end, 200u);
        EXPECT_EQ(copied.quantile[4], 128u);
        EXPECT_EQ(copied.table[100], source->GetCurve(c).table[100]);
        EXPECT_TRUE(std::isnan(copied.table[220]));
    }
}

TEST(ColorCorrection, CombiningWithTheIdentityOrNothingReturnsTheSameObject)
{
    CSmartPtr<CColorCorrection> measured = GammaCorrection(kPixelRGBA8, 1.2, 0.5);
    CSmartPtr<CColorCorrection> identity = CreateColorCorrection(kPixelRGBA8);
    // The identity adds nothing on either side, so the other operand itself is returned and not a
    // copy; whoever changes the result changes the operand.
    EXPECT_EQ(CombineColorCorrections(measured, identity).Get(), measured.Get());
    EXPECT_EQ(CombineColorCorrections(identity, measured).Get(), measured.Get());
    EXPECT_EQ(CombineColorCorrections(measured, nullptr).Get(), measured.Get());
    EXPECT_EQ(CombineColorCorrections(nullptr, measured).Get(), measured.Get());
    EXPECT_EQ(identity->GetCurve(kRedCurve).table[7], 7); // untouched

    CSmartPtr<CColorCorrection> grey = GammaCorrection(kPixelGrey8, 1.2, 0.5);
    EXPECT_FALSE(CombineColorCorrections(measured, grey));
}

TEST(ColorCorrection, CombiningInverseGammaCorrectionsGivesTheIdentityAndTheComposedModel)
{
    // 255 (i / 255)^0.5 followed by 255 (i / 255)^2.
    CSmartPtr<CColorCorrection> first = GammaCorrection(kPixelGrey8, 0.5, std::pow(255, 0.5));
    CSmartPtr<CColorCorrection> second = GammaCorrection(kPixelGrey8, 2, std::pow(255, -1));
    first->SetDepth(2);
    second->SetDepth(1);
    CSmartPtr<CColorCorrection> combined = CombineColorCorrections(first, second);
    ASSERT_TRUE(combined);
    // The depth is the sum of both plus one, 2 + 1 + 1. The model composes to gamma 0.5 × 2 = 1
    // and gain 255^-1 × (255^0.5)^2 = 1.
    EXPECT_EQ(combined->GetDepth(), 4);
    EXPECT_NEAR(combined->GetGamma(), 1, 1e-12);
    EXPECT_NEAR(combined->GetGain(), 1, 1e-12);
    const CChannelCurve& luminance = combined->GetCurve(kLuminanceCurve);
    EXPECT_EQ(luminance.state, ECurveState::Shaped);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_NEAR(luminance.table[i], i, 0.05) << i;
    EXPECT_TRUE(combined->GetCurve(kRedCurve).IsVoid());
}

TEST(ColorCorrection, CombiningWithAnUndefinedModelLeavesTheModelUndefinedAndTheCurvesComposed)
{
    CSmartPtr<CColorCorrection> first = GammaCorrection(kPixelRGBA8, 1, 1, 0, kMeasuredColorCorrectionFlags);
    CSmartPtr<CColorCorrection> second = GammaCorrection(kPixelRGBA8, 1, 2, 0, kMeasuredColorCorrectionFlags);
    // Only the gamma is undefined, yet both values of the result have to be NaN. The first gain is
    // 1 and pow(1, NaN) is 1, so plain composition would yield a gain of 2 that looks valid.
    second->SetGammaModel(std::nan(""), 2);
    CSmartPtr<CColorCorrection> combined = CombineColorCorrections(first, second);
    EXPECT_TRUE(std::isnan(combined->GetGamma()));
    EXPECT_TRUE(std::isnan(combined->GetGain()));
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        EXPECT_TRUE(AllFinite(combined->GetCurve(c))) << c;
        EXPECT_EQ(combined->GetCurve(c).state, ECurveState::Shaped) << c;
    }
}

TEST(ColorCorrection, PreparingTheIdentityReturnsTheSharedInstance)
{
    CSmartPtr<CColorCorrection> identity = CreateColorCorrection(kPixelRGBA16);
    EXPECT_EQ(identity->PrepareForApplication().Get(), identity.Get());
}

TEST(ColorCorrection, PreparingBandLimitsByFlagAndClampsACopy)
{
    for (uint32_t flags : {kMeasuredColorCorrectionFlags, 0u}) {
        CSmartPtr<CColorCorrection> source = GammaCorrection(kPixelRGBA8, 1, 1, 0, flags);
        source->SetDepth(5);
        CChannelCurve& red = source->GetCurve(kRedCurve);
        // With the band limit, entry 20 is cut to 20 + 85 = 105 and the undefined entry 30 is
        // filled with 30 + 85 = 115. Without it 200 stays and NaN stays NaN, because clamping to
        // 0..255 does not fill gaps.
        red.table[20] = 200;  // far above the model
        red.table[30] = kNaN; // undefined
        red.table[40] = -10;  // below 0
        red.table[250] = 300; // above the table's range

        CSmartPtr<CColorCorrection> prepared = source->PrepareForApplication();
        ASSERT_NE(prepared.Get(), source.Get());
        EXPECT_TRUE(prepared->IsPrepared());
        EXPECT_FALSE(source->IsPrepared());
        EXPECT_EQ(prepared->GetDepth(), 5);
        const CChannelCurve& limited = prepared->GetCurve(kRedCurve);
        EXPECT_TRUE(limited.ready);
        // This reference still points into the source, so it shows that the limits went into the
        // copy alone.
        EXPECT_EQ(red.table[20], 200);
        const bool band = flags & kColorCorrectionBandLimit;
        EXPECT_FLOAT_EQ(limited.table[20], band ? 105 : 200) << flags;
        EXPECT_EQ(std::isnan(limited.table[30]), !band) << flags;
        if (band) {
            EXPECT_FLOAT_EQ(limited.table[30], 115);
        }
        EXPECT_FLOAT_EQ(limited.table[40], 0) << flags;
        EXPECT_FLOAT_EQ(limited.table[250], 255) << flags;
    }
}

TEST(ColorCorrection, PreparingAGreyCorrectionLeavesItsVoidCurvesVoid)
{
    CSmartPtr<CColorCorrection> grey = GammaCorrection(kPixelGrey16, 1, 1, 0, kMeasuredColorCorrectionFlags);
    CSmartPtr<CColorCorrection> prepared = grey->PrepareForApplication();
    // These curves have a null table, so preparing has to pass over them instead of clamping
    // entries.
    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
        EXPECT_TRUE(prepared->GetCurve(c).IsVoid());
        EXPECT_EQ(prepared->GetCurve(c).table, nullptr);
    }
    EXPECT_FLOAT_EQ(prepared->GetCurve(kLuminanceCurve).table[65535], 65535);
}
