/*
 * Checks how a movie options block gets its starting values, repairs input outside its limits and
 * derives the source height. A new block starts from process-wide defaults and an ending one
 * writes itself back to them, so blocks influence one another through construction and
 * destruction. Validate corrects the fields, SetSourceWidth rounds the width, and
 * ComputeSourceHeight turns the picture limits into scaled limits, symmetric movie limits and
 * finally a height in pixels. The fixture restores the built-in values around each test, which
 * keeps the results independent of test order.
 */
#include "engine/bitmapio/QuickTimeVROptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantor;

namespace {

// Every test starts from the built-in defaults, whatever blocks ended before it.
class QuickTimeVROptionsTest : public ::testing::Test {
protected:
    // The locals of a test write themselves to the process-wide defaults as they end. The reset
    // before a test guards its own start; the one after it keeps those values from other suites in
    // the same process.
    void SetUp() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
    void TearDown() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
};

// A block with the picture limits and mode given, the source height derived.
CQuickTimeVROptions Derived(double pan, int32_t width, double lower, double upper, int32_t mode, double extent = 0)
{
    // The block begins with whatever the last ended block left behind, so the inputs are assigned
    // here rather than assumed, and the height is computed only after that. An extent of 0 leaves
    // the tilt limits unscaled.
    CQuickTimeVROptions o;
    o.panAngle = pan;
    o.sourceWidth = width;
    o.imageExtent = extent;
    o.pictureTilt = {lower, upper};
    o.verticalViewMode = mode;
    o.ComputeSourceHeight();
    return o;
}

} // namespace

TEST_F(QuickTimeVROptionsTest, StartsWithTheBuiltInDefaults)
{
    const CQuickTimeVROptions o;
    EXPECT_EQ(o.quality, 4);
    EXPECT_EQ(o.codec, 0);
    EXPECT_EQ(o.imageExtent, 0);
    EXPECT_EQ(o.panAngle, 0);
    EXPECT_EQ(o.startAngle, 0);
    EXPECT_EQ(o.viewWidth, 400);
    EXPECT_EQ(o.viewHeight, 300);
    EXPECT_EQ(o.sourceWidth, 1200);
    EXPECT_EQ(o.sourceHeight, 300);
    EXPECT_EQ(o.openMovie, 0);
    EXPECT_EQ(o.verticalViewMode, 0);
    for (const CTiltLimits& t : {o.pictureTilt, o.scaledTilt, o.movieTilt}) {
        EXPECT_EQ(t.lower, -80);
        EXPECT_EQ(t.upper, 80);
    }
}

TEST_F(QuickTimeVROptionsTest, AnEndingBlockBecomesTheStartOfTheNextButForExtentAndTilts)
{
    {
        // Destruction order decides the outcome: the copy ends first and leaves a view width of
        // 320, then dialog ends and overwrites it with 640, which is the value the next block
        // receives.
        CQuickTimeVROptions dialog;
        dialog.viewWidth = 640;
        dialog.quality = 6;
        dialog.imageExtent = 180;
        dialog.panAngle = 180;
        dialog.pictureTilt = dialog.scaledTilt = dialog.movieTilt = {-20, 30};
        // A copy that ends also writes itself back; the original ends last.
        { CQuickTimeVROptions copy = dialog; copy.viewWidth = 320; }
        EXPECT_EQ(CQuickTimeVROptions::GetDefaults().viewWidth, 320);
    }
    const CQuickTimeVROptions next;
    EXPECT_EQ(next.viewWidth, 640);
    EXPECT_EQ(next.quality, 6);
    EXPECT_EQ(next.panAngle, 180);
    // The extent of 180 and the limits of -20 to 30 do not carry over, although the pan angle set
    // beside them does.
    EXPECT_EQ(next.imageExtent, 0);
    for (const CTiltLimits& t : {next.pictureTilt, next.scaledTilt, next.movieTilt}) {
        EXPECT_EQ(t.lower, -80);
        EXPECT_EQ(t.upper, 80);
    }
}

TEST_F(QuickTimeVROptionsTest, DefaultsWithoutASourceWidthGiveTheBuiltInDefaults)
{
    {
        // A source width of 0 disqualifies the ended block as a whole: its valid view width of 640
        // is dropped too, instead of only the width being repaired.
        CQuickTimeVROptions unfinished;
        unfinished.viewWidth = 640;
        unfinished.sourceWidth = 0;
    }
    const CQuickTimeVROptions next;
    EXPECT_EQ(next.viewWidth, 400);
    EXPECT_EQ(next.sourceWidth, 1200);
}

TEST_F(QuickTimeVROptionsTest, ValidateBringsQualityAnglesAndViewIntoTheirLimits)
{
    // Quality 0 counts as not set and becomes the default 4, while other values are clamped to 1
    // to 6, so -3 gives 1 and not 4.
    const struct {
        int32_t quality;
        int32_t expected;
    } qualities[] = {{0, 4}, {9, 6}, {-3, 1}, {1, 1}, {6, 6}, {3, 3}};
    for (const auto& c : qualities) {
        CQuickTimeVROptions o;
        o.quality = c.quality;
        o.Validate();
        EXPECT_EQ(o.quality, c.expected) << "quality " << c.quality;
    }

    // Zero means no angle and survives, although the smallest angle otherwise allowed is 10. A
    // negative angle becomes the full 360 rather than the minimum. NaN compares false with every
    // limit, so it needs handling of its own and ends as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double angle;
        double expected;
    } angles[] = {{5, 10}, {400, 360}, {-1, 360}, {0, 0}, {10, 10}, {123.5, 123.5}, {360, 360}, {nan, 0}};
    for (const auto& c : angles) {
        CQuickTimeVROptions o;
        o.panAngle = c.angle;
        o.imageExtent = c.angle;
        o.Validate();
        EXPECT_EQ(o.panAngle, c.expected) << "pan angle " << c.angle;
        EXPECT_EQ(o.imageExtent, c.expected) << "image extent " << c.angle;
    }

    // Too large a side is cut to 2048, but zero or a negative one falls back to the default of its
    // own dimension, which is why one input of 0 yields 400 by 300.
    const struct {
        int32_t size;
        int32_t width, height;
    } views[] = {{5000, 2048, 2048}, {0, 400, 300}, {-7, 400, 300}, {1, 1, 1}, {2048, 2048, 2048}};
    for (const auto& c : views) {
        CQuickTimeVROptions o;
        o.viewWidth = o.viewHeight = c.size;
        o.Validate();
        EXPECT_EQ(o.viewWidth, c.width) << "view " << c.size;
        EXPECT_EQ(o.viewHeight, c.height) << "view " << c.size;
    }
}

TEST_F(QuickTimeVROptionsTest, ValidateKeepsTheStartAngleWithinThePanAngle)
{
    // The pan angle is corrected before the start angle is held against it: with 5 and 8 the pan
    // first rises to 10, so 8 still fits, whereas 12 is cut to 10. With a pan angle of 0 there is
    // no range to hold to, and the start angle stays as given, even when negative.
    const struct {
        double pan, start;
        double expectedPan, expectedStart;
    } cases[] = {
        {180, 200, 180, 180},
        {180, -5, 180, 0},
        {180, 90, 180, 90},
        {5, 8, 10, 8},
        {5, 12, 10, 10},
        {0, 500, 0, 500},
        {0, -5, 0, -5},
    };
    for (const auto& c : cases) {
        CQuickTimeVROptions o;
        o.panAngle = c.pan;
        o.startAngle = c.start;
        o.Validate();
        EXPECT_EQ(o.panAngle, c.expectedPan) << c.pan << ", " << c.start;
        EXPECT_EQ(o.startAngle, c.expectedStart) << c.pan << ", " << c.start;
    }
}

TEST_F(QuickTimeVROptionsTest, SourceWidthBecomesTheNearestMultipleOf24)
{
    // Rounding is to the nearest multiple: 1211 / 24 is 50.46 and gives 50 x 24 = 1200, while 1212
    // / 24 is exactly 50.5 and goes up to 51 x 24 = 1224. Zero takes the default width, and 5 is
    // raised to one full step of 24. Negative widths split: -30 ends at 24, but -48 at the
    // default.
    const struct {
        int32_t width;
        int32_t validated;
    } cases[] = {{1211, 1200}, {1212, 1224}, {0, 1200}, {1200, 1200}, {5, 24}, {-30, 24}, {-48, 1200}};
    for (const auto& c : cases) {
        CQuickTimeVROptions o;
        o.panAngle = 360;
        o.sourceWidth = c.width;
        o.Validate();
        EXPECT_EQ(o.sourceWidth, c.validated) << "width " << c.width;
    }

    CQuickTimeVROptions o;
    // Unlike Validate, the setter has no fallback to 1200: zero and negative widths also end at
    // the minimum of 24.
    for (int32_t width : {5, 0, -100, 11}) {
        o.SetSourceWidth(width, false);
        EXPECT_EQ(o.sourceWidth, 24) << "width " << width;
    }
    // Adding half a step before dividing would overflow here. The nearest multiple, 2147483640,
    // still fits the integer.
    o.SetSourceWidth(std::numeric_limits<int32_t>::max(), false);
    EXPECT_EQ(o.sourceWidth % 24, 0);
    EXPECT_GT(o.sourceWidth, 0);
}

TEST_F(QuickTimeVROptionsTest, ValidateRecomputesTheHeightOfARoundedWidthAndFillsMissingSizes)
{
    CQuickTimeVROptions o;
    // The expected height of 321 is 5 x 64 + 1, a side that codec 0 would move to 320, so another
    // codec is needed to see the computed value.
    o.codec = 1; // Cinepak takes every side
    o.panAngle = 360;
    o.pictureTilt = {-30, 50};
    o.sourceWidth = 1190; // rounds to 1200
    o.sourceHeight = 7;
    o.Validate();
    EXPECT_EQ(o.sourceWidth, 1200);
    EXPECT_EQ(o.sourceHeight, 321);

    // The first block is still alive and has written nothing back, so this one starts from the
    // built-in values. Its width of 1200 needs no rounding; only the missing height is filled in.
    CQuickTimeVROptions flat;
    flat.sourceHeight = 0;
    flat.Validate();
    EXPECT_EQ(flat.sourceHeight, 300);
}

TEST_F(QuickTimeVROptionsTest, SorensonSizesStayOffTheSidesItsEncoderMishandles)
{
    // Tile height (source width / 24) and source height 1 to 3 past a multiple of 64 move to the
    // nearest side Sorenson Video round-trips; other codecs keep them.
    const struct {
        // The width is written as tile height x 24. A tile of 66 lies 2 past 64 and goes down to
        // 64, and 67 goes up to 68; heights follow the same rule, so 321 gives 320 and 131 gives
        // 132. Sides below 64 are exempt, as the 1 x 3 case shows.
        int32_t codec, width, height, wantWidth, wantHeight;
    } kCases[] = {
        {0, 66 * 24, 373, 64 * 24, 373}, // the one-row example: 24 tiles of 373 x 66
        {0, 65 * 24, 321, 64 * 24, 320},
        {0, 67 * 24, 131, 68 * 24, 132},
        {0, 50 * 24, 300, 50 * 24, 300},
        {0, 24, 3, 24, 3},
        {1, 66 * 24, 321, 66 * 24, 321},
        {2, 66 * 24, 321, 66 * 24, 321},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << ", " << c.width << " x " << c.height);
        CQuickTimeVROptions o;
        o.codec = c.codec;
        o.sourceWidth = c.width;
        o.sourceHeight = c.height;
        o.Validate();
        EXPECT_EQ(o.sourceWidth, c.wantWidth);
        EXPECT_EQ(o.sourceHeight, c.wantHeight);
    }
}

TEST_F(QuickTimeVROptionsTest, SetSourceWidthRecomputesTheHeightWhenAsked)
{
    CQuickTimeVROptions o;
    o.panAngle = 360;
    o.pictureTilt = {-30, 50};
    // A height of 1 cannot result from these limits, so it reveals whether the call recomputed:
    // with false it stays, with true it becomes 321.
    o.sourceHeight = 1;
    o.SetSourceWidth(1211, false);
    EXPECT_EQ(o.sourceHeight, 1);
    o.SetSourceWidth(1211, true);
    EXPECT_EQ(o.sourceHeight, 321);
}

TEST_F(QuickTimeVROptionsTest, ComputeSourceHeightMakesTheMovieLimitsSymmetricByViewMode)
{
    // The column f is the half angle expected on both sides of the horizon. For -30 and 50, mode 0
    // takes half the span, (50 + 30) / 2 = 40, mode 1 the smaller distance, 30, and mode 2 the
    // larger, 50. Limits are cut to 80 before this step, so -60 and 100 give (60 + 80) / 2 = 70.
    const struct {
        double lower, upper;
        int32_t mode;
        double extent;
        double f;
    } cases[] = {
        {-30, 50, 0, 0, 40},
        {-30, 50, 1, 0, 30},
        {-30, 50, 2, 0, 50},
        {10, 50, 1, 0, 20},  // both limits above the horizon: half the span
        {-30, 50, 7, 0, 40}, // unknown mode: half the span
        {-30, 50, 0, 180, 70}, // doubled to -60, 100, cut to -60, 80
        {-30, 50, 2, 180, 80},
        {-30, 50, 0, 360.5, 40}, // extent matches the pan angle: not scaled
        {-90, 90, 0, 0, 80},
    };
    for (const auto& c : cases) {
        const CQuickTimeVROptions o = Derived(360, 1200, c.lower, c.upper, c.mode, c.extent);
        EXPECT_DOUBLE_EQ(o.movieTilt.lower, -c.f) << c.lower << ", " << c.upper << " mode " << c.mode;
        EXPECT_DOUBLE_EQ(o.movieTilt.upper, c.f) << c.lower << ", " << c.upper << " mode " << c.mode;
        const double scale = c.extent == 0 || std::fabs(c.extent - 360) < 1 ? 1 : 360 / c.extent;
        // The scaled limits keep their uncut values: 50 doubled stays 100 here, while the movie
        // limits derived from it respect 80.
        EXPECT_DOUBLE_EQ(o.scaledTilt.lower, c.lower * scale);
        EXPECT_DOUBLE_EQ(o.scaledTilt.upper, c.upper * scale);
    }
}

TEST_F(QuickTimeVROptionsTest, SourceHeightFollowsTheTangentOfTheHalfAngle)
{
    // 2 tan 40° x 57.29577951289617 x 1200 / 360 + 0.5 = 321.0...
    EXPECT_EQ(Derived(360, 1200, -30, 50, 0).sourceHeight, 321);
    // A 3600 x 900 panorama over a full turn: limits ±45, 2 x 1 x 57.29... x 10 + 0.5.
    EXPECT_EQ(Derived(360, 3600, -45, 45, 0).sourceHeight, 1146);
    // Without a pan angle or a source width there are no pixels per degree.
    EXPECT_EQ(Derived(0, 1200, -30, 50, 0).sourceHeight, 0);
    EXPECT_EQ(Derived(360, 0, -30, 50, 0).sourceHeight, 0);
    // Far more pixels than a height can hold stay within the integer's range.
    EXPECT_EQ(Derived(10, std::numeric_limits<int32_t>::max(), -80, 80, 0).sourceHeight,
              std::numeric_limits<int32_t>::max());
}

TEST_F(QuickTimeVROptionsTest, PanMatchesExtentWithinOneDegree)
{
    // The difference must be strictly below one degree: 359.1 against 360 matches, 359 does not.
    // An extent of 0 means none is known and matches nothing here, not even a pan angle of 0.
    const struct {
        double extent, pan;
        bool matches;
    } cases[] = {{0, 0, false}, {0, 360, false}, {360, 360, true}, {359.1, 360, true}, {359, 360, false}, {180, 180.9, true}};
    for (const auto& c : cases) {
        CQuickTimeVROptions o;
        o.imageExtent = c.extent;
        o.panAngle = c.pan;
        EXPECT_EQ(o.PanMatchesExtent(), c.matches) << c.extent << ", " << c.pan;
    }
}
