/*
 * Runs the table operations of a channel curve on small curves filled from formulas and compares
 * the table, the range, the quantile slots, the state and the ready flag with worked values. Each
 * test builds its own 256-entry fixtures, overwrites single entries where an edge matters and then
 * calls the operation. A NaN entry is undefined, and end lies one past the last entry of the
 * range. Compose takes the inner curve first and the outer curve second: entry j of the result is
 * the outer curve read at inner[j].
 */
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;
using namespace Vantor::Testing;

TEST(ChannelCurve, IdentityResetAndClampSetTableRangeAndFlags)
{
    CCurveFixture fixture(256);
    CChannelCurve& curve = fixture.curve;
    curve.SetIdentity();
    EXPECT_TRUE(curve.ready);
    EXPECT_EQ(curve.state, ECurveState::Shaped);
    EXPECT_EQ(curve.first, 0u);
    EXPECT_EQ(curve.end, 256u);
    EXPECT_EQ(curve.table[0], 0);
    EXPECT_EQ(curve.table[255], 255);
    EXPECT_EQ(curve.quantile[4], 0u);
    EXPECT_EQ(curve.quantile[5], 256u);
    EXPECT_EQ(curve.quantile[10], 256u);

    // Reset has to undo what the identity set: the NaN at 17 shows that the entries themselves
    // become undefined, not only that the range is empty.
    curve.Reset();
    EXPECT_FALSE(curve.ready);
    EXPECT_EQ(curve.state, ECurveState::Void);
    EXPECT_TRUE(std::isnan(curve.table[17]));
    EXPECT_EQ(curve.end, 0u);
    EXPECT_EQ(curve.quantile[10], 0u);

    // These entries are written straight into the table while end is still 0, so Clamp must work
    // on the table and not on the range. It also sets the ready flag that Reset cleared, and lets
    // NaN through.
    curve.table[0] = -3;
    curve.table[1] = 10;
    curve.table[2] = 300;
    curve.Clamp();
    EXPECT_TRUE(curve.ready);
    EXPECT_EQ(curve.table[0], 0);
    EXPECT_EQ(curve.table[1], 10);
    EXPECT_EQ(curve.table[2], 255);
    EXPECT_TRUE(std::isnan(curve.table[3]));
}

TEST(ChannelCurve, CopyGoesOnlyIntoABoundRecordAndLeavesTheReadyFlag)
{
    CCurveFixture source(256);
    FillCurve(source.curve, 3, 200, [](double i) { return i / 2; }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Set on the source only, so that a false flag in the target proves that the copy does not
    // carry it over.
    source.curve.ready = true;

    CCurveFixture target(256);
    target.curve.CopyFrom(source.curve);
    EXPECT_EQ(target.curve.state, ECurveState::Measured);
    EXPECT_FALSE(target.curve.ready);
    EXPECT_EQ(target.curve.first, 3u);
    EXPECT_EQ(target.curve.end, 200u);
    EXPECT_EQ(target.curve.quantile[10], 11u);
    EXPECT_EQ(target.curve.table[100], 50);

    // Nothing was attached to this curve, so there is no table to copy into; the range and the
    // state must stay empty too, or they would describe entries that do not exist.
    CChannelCurve unbound;
    unbound.CopyFrom(source.curve);
    EXPECT_EQ(unbound.end, 0u);
    EXPECT_EQ(unbound.state, ECurveState::Void);
}

TEST(ChannelCurve, ExtendHeadFollowsThePowerCurveThroughTheOriginAndTheFirstEntry)
{
    // Entry i of the head is table[10] * (i / 10)^gamma. At 5, gamma 2 gives 20 * 0.25 = 5 and
    // gamma 1 gives 20 * 0.5 = 10; an undefined gamma gives the straight line, hence 10 again.
    struct {
        double gamma;
        double expectedAt5; // table[10] = 20
    } cases[] = {{2, 5}, {1, 10}, {std::nan(""), 10}};
    for (const auto& c : cases) {
        CCurveFixture fixture(256);
        FillCurve(fixture.curve, 10, 100, [](double i) { return 2 * i; });
        fixture.curve.ExtendHead(c.gamma);
        EXPECT_FLOAT_EQ(fixture.curve.table[0], 0) << c.gamma;
        EXPECT_FLOAT_EQ(fixture.curve.table[5], c.expectedAt5) << c.gamma;
        EXPECT_FLOAT_EQ(fixture.curve.table[10], 20) << c.gamma;
    }

    // A range that starts at 0 has no head to fill, so entry 0 keeps its 7 and is not pulled down
    // to the origin.
    CCurveFixture fromZero(256);
    FillCurve(fromZero.curve, 0, 100, [](double i) { return i + 7; });
    fromZero.curve.ExtendHead(2);
    EXPECT_EQ(fromZero.curve.table[0], 7);
}

TEST(ChannelCurve, ShapeToUnitGammaBlendsFromTheMedianIntoTheIdentity)
{
    CCurveFixture fixture(256);
    CChannelCurve& curve = fixture.curve;
    // With both arguments 1 the model at index i is i itself. The weight u rises from 0 at slot 4
    // (100) to 1 at slot 5 (200), so entry 150 becomes 75 + 25 = 100.
    FillCurve(curve, 0, 256, [](double) { return 50; }, {0, 0, 0, 0, 100, 200});
    curve.ShapeToGamma(1, 1);
    EXPECT_EQ(curve.state, ECurveState::Shaped);
    EXPECT_FLOAT_EQ(curve.table[99], 50);  // below the median: measured
    EXPECT_FLOAT_EQ(curve.table[100], 50); // u = 0
    EXPECT_FLOAT_EQ(curve.table[150], 0.5f * 150 + 0.5f * 50);
    for (uint32_t i = 200; i < 256; ++i) ASSERT_FLOAT_EQ(curve.table[i], static_cast<float>(i));
}

TEST(ChannelCurve, ShapeToGammaKeepsACurveNonDecreasingWhenTheBlendTurnsItDown)
{
    CCurveFixture fixture(256);
    CChannelCurve& curve = fixture.curve;
    // The measured curve reaches 250 at index 100, where the blend starts. At 150 the plain blend
    // would be 0.5 * 150 + 0.5 * 250 = 200, a fall, so the running maximum of 250 is held until
    // the model passes it at 251.
    FillCurve(curve, 0, 256, [](double i) { return std::min(i + 150, 250.0); }, {0, 0, 0, 0, 100, 200});
    curve.ShapeToGamma(1, 1);
    for (uint32_t i = 1; i < 256; ++i) ASSERT_GE(curve.table[i], curve.table[i - 1]) << i;
    EXPECT_FLOAT_EQ(curve.table[201], 250); // the model (201) lies below the running maximum
    EXPECT_FLOAT_EQ(curve.table[255], 255);
}

TEST(ChannelCurve, ComposeWithTheIdentityGivesTheOtherCurve)
{
    CCurveFixture identity(256);
    identity.curve.SetIdentity();
    CCurveFixture measured(256);
    // The values end in .25 or .75, so reading the identity at them works only if Compose
    // interpolates between entries instead of rounding the position.
    FillCurve(measured.curve, 4, 250, [](double i) { return 0.5 * i + 0.25; }, {8, 9, 10, 11, 120, 240});

    CCurveFixture outerIdentity(256);
    outerIdentity.curve.Compose(measured.curve, identity.curve);
    CCurveFixture innerIdentity(256);
    innerIdentity.curve.Compose(identity.curve, measured.curve);
    for (uint32_t j = 4; j < 250; ++j) {
        ASSERT_FLOAT_EQ(outerIdentity.curve.table[j], measured.curve.table[j]) << j;
        ASSERT_FLOAT_EQ(innerIdentity.curve.table[j], measured.curve.table[j]) << j;
    }
    EXPECT_EQ(outerIdentity.curve.state, ECurveState::Measured);
    EXPECT_EQ(outerIdentity.curve.first, 4u);
    EXPECT_EQ(outerIdentity.curve.end, 250u);
    // The identity's lower quantiles are 0: those slots end at the first positive entry.
    EXPECT_EQ(outerIdentity.curve.quantile[4], 4u);
    // No inner value gets as far as the identity's 256, so this slot keeps the inner curve's own
    // 240.
    EXPECT_EQ(outerIdentity.curve.quantile[5], 240u);
}

TEST(ChannelCurve, ComposeOfInverseGammaCurvesIsCloseToTheIdentity)
{
    // The tolerance leaves room for linear interpolation in the outer table. At j = 64 the inner
    // curve gives about 127.75; the outer entries 127 and 128 are about 63.251 and 64.251, which
    // gives 64.001 instead of 64.
    const auto power = [](double exponent) { return [exponent](double i) { return 255 * std::pow(i / 255, exponent); }; };
    CCurveFixture inner(256);
    FillCurve(inner.curve, 0, 256, power(0.5));
    CCurveFixture outer(256);
    FillCurve(outer.curve, 0, 256, power(2));
    CCurveFixture result(256);
    result.curve.Compose(inner.curve, outer.curve);
    EXPECT_EQ(result.curve.end, 256u);
    for (uint32_t j = 0; j < 256; ++j) ASSERT_NEAR(result.curve.table[j], j, 0.05) << j;
}

TEST(ChannelCurve, ComposeReadsTheLastOuterEntryAtTheTopAndEndsBeyondTheOuterRange)
{
    CCurveFixture outer(256);
    FillCurve(outer.curve, 0, 256, [](double i) { return 1000 + i; }, {0, 0, 0, 0, 50, 100});
    CCurveFixture inner(256);
    FillCurve(inner.curve, 0, 256, [](double i) { return i; }, {0, 0, 0, 0, 128, 248});
    // An undefined inner entry stays undefined in the result, while a negative one is read at
    // entry 0 of the outer curve and gives 1000.
    inner.curve.table[0] = kNaN;
    inner.curve.table[1] = -4;
    inner.curve.table[250] = 254.5f; // between the last two entries
    inner.curve.table[251] = 255.5f; // past the last entry
    inner.curve.table[252] = 256;    // the outer end itself
    inner.curve.table[253] = 300;    // beyond the outer end: the range stops

    CCurveFixture result(256);
    result.curve.Compose(inner.curve, outer.curve);
    EXPECT_TRUE(std::isnan(result.curve.table[0]));
    EXPECT_FLOAT_EQ(result.curve.table[1], 1000);
    EXPECT_FLOAT_EQ(result.curve.table[50], 1050);
    EXPECT_FLOAT_EQ(result.curve.table[250], 1254.5f);
    EXPECT_FLOAT_EQ(result.curve.table[251], 1255);
    EXPECT_FLOAT_EQ(result.curve.table[252], 1255);
    // The first inner value beyond the outer end closes the range for good: entries 254 and 255
    // hold values the outer curve could serve, yet they stay undefined.
    EXPECT_EQ(result.curve.end, 253u);
    EXPECT_TRUE(std::isnan(result.curve.table[253]));
    EXPECT_TRUE(std::isnan(result.curve.table[255]));
    // Each slot ends at the first index whose inner value passes the outer quantile.
    EXPECT_EQ(result.curve.quantile[4], 51u);
    EXPECT_EQ(result.curve.quantile[5], 101u);
    EXPECT_EQ(result.curve.quantile[0], 0u);
}

TEST(ChannelCurve, ComposeAtTheLastIndexTakesTheNextOuterEntry)
{
    CCurveFixture outer(256);
    FillCurve(outer.curve, 0, 256, [](double i) { return 2 * i; });
    CCurveFixture inner(256);
    FillCurve(inner.curve, 0, 256, [](double i) { return i; });
    // Interpolation would give 200.5 here. At the last index the result is the outer entry after
    // the position instead, 2 * 101 = 202.
    inner.curve.table[255] = 100.25f;
    CCurveFixture result(256);
    result.curve.Compose(inner.curve, outer.curve);
    EXPECT_FLOAT_EQ(result.curve.table[255], 202);
}

TEST(ChannelCurve, OperationsOnAVoidCurveChangeNothing)
{
    CChannelCurve voidCurve;
    // Attached without a table, the curve counts as bound but has no entries, so each operation
    // below must return before it touches the null pointer.
    voidCurve.Attach(nullptr, 256);
    voidCurve.Reset();
    CCurveFixture other(256);
    FillCurve(other.curve, 0, 256, [](double i) { return i; }, {0, 0, 0, 0, 128, 248});

    voidCurve.Compose(other.curve, other.curve);
    voidCurve.ShapeToGamma(2, 3);
    voidCurve.Clamp();
    voidCurve.LimitToGammaBand(2, 3, 85);
    EXPECT_TRUE(voidCurve.IsVoid());
    EXPECT_TRUE(voidCurve.bound);
    EXPECT_EQ(voidCurve.table, nullptr);
    EXPECT_EQ(voidCurve.end, 0u);

    // Composing against a void outer curve leaves nothing defined.
    CCurveFixture result(256);
    result.curve.Compose(other.curve, voidCurve);
    EXPECT_EQ(result.curve.state, ECurveState::Void);
    EXPECT_TRUE(std::isnan(result.curve.table[10]));
}

TEST(ChannelCurve, GammaBandKeepsEntriesNearTheModelAndFillsUndefinedOnesAtItsTop)
{
    CCurveFixture fixture(256);
    CChannelCurve& curve = fixture.curve;
    // At gamma 1 the model is the index itself and the band reaches 85 to each side. Entry 20 is
    // cut to 20 + 85 = 105, entry 200 is raised to 200 - 85 = 115, and the undefined entry 10 gets
    // 95. At 250 the top would be 335, so the table's maximum of 255 holds.
    FillCurve(curve, 0, 256, [](double i) { return i; });
    curve.table[10] = kNaN;
    curve.table[20] = 200;    // above 20 + 85
    curve.table[200] = 10;    // below 200 - 85
    curve.table[30] = 100;    // within the band
    curve.table[250] = kNaN;  // top of the band beyond the table
    curve.LimitToGammaBand(1, 1, 85);
    EXPECT_FLOAT_EQ(curve.table[10], 95);
    EXPECT_FLOAT_EQ(curve.table[20], 105);
    EXPECT_FLOAT_EQ(curve.table[200], 115);
    EXPECT_FLOAT_EQ(curve.table[30], 100);
    EXPECT_FLOAT_EQ(curve.table[250], 255);
}
