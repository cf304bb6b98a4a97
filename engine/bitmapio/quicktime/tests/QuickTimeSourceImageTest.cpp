#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/bitmapio/quicktime/QuickTimeSourceImage.h"
#include "engine/imagestore/tests/BitmapTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace {

class QuickTimeSourceImageTest : public BitmapTesting::CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        CQuickTimeVROptions::RestoreBuiltInDefaults();
    }
    void TearDown() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
};

CQuickTimeVROptions FullTurnOf(int32_t width, int32_t height)
{
    CBitmapFileSaveArguments arguments;
    arguments.width = width;
    arguments.height = height;
    return CQuickTimeFileSaveParameters(arguments).GetOptions();
}

} // namespace

TEST_F(QuickTimeSourceImageTest, RowsFollowTheTangentFromTheLowerToTheUpperLimit)
{
    const CQuickTimeVROptions options = FullTurnOf(3600, 900); // +-45 degrees, 1146 rows
    const std::vector<double> rows = ComputeQuickTimeSourceRows(options, 900);
    ASSERT_EQ(rows.size(), 1146u);
    EXPECT_DOUBLE_EQ(rows.front(), 0);  // -45 degrees: the bottom row
    EXPECT_NEAR(rows.back(), 899.54, 0.01); // the last output row ends at +45 degrees, just above
    EXPECT_NEAR(rows[573], 450, 0.5);   // the horizon in the middle
    for (size_t r = 1; r < rows.size(); ++r) ASSERT_GT(rows[r], rows[r - 1]) << r;
    // Equal output steps are equal steps on the cylinder: rows crowd towards the horizon.
    EXPECT_GT(rows[574] - rows[573], rows[1] - rows[0]);
}

TEST_F(QuickTimeSourceImageTest, ModeTwoCentresOnTheHorizon)
{
    CQuickTimeVROptions options = FullTurnOf(3600, 900);
    options.pictureTilt = options.scaledTilt = {-20, 40};
    options.verticalViewMode = 2;
    options.ComputeSourceHeight(); // f = 40
    const std::vector<double> rows = ComputeQuickTimeSourceRows(options, 600);
    ASSERT_FALSE(rows.empty());
    // The output's lowest row looks 40 degrees down, below the picture: before its first row.
    EXPECT_NEAR(rows.front(), (-40.0 + 20.0) * 600 / 60, 1e-6);
}

TEST_F(QuickTimeSourceImageTest, NoRowsWithoutAPanAngleOrAVerticalRange)
{
    CQuickTimeVROptions options = FullTurnOf(3600, 900);
    options.panAngle = 0;
    EXPECT_TRUE(ComputeQuickTimeSourceRows(options, 900).empty());
    options = FullTurnOf(3600, 900);
    options.scaledTilt = {10, 10};
    EXPECT_TRUE(ComputeQuickTimeSourceRows(options, 900).empty());
    EXPECT_TRUE(ComputeQuickTimeSourceRows(FullTurnOf(3600, 900), 0).empty());

    auto panorama = Make(48, 12, kPixelRGBA8);
    CError errors;
    options = FullTurnOf(48, 12);
    options.panAngle = 0;
    EXPECT_FALSE(RenderQuickTimeVRSourceImages(options, *panorama, errors, nullptr));
    EXPECT_TRUE(errors.HasErrors());
}

TEST_F(QuickTimeSourceImageTest, RendersTheSourceSizeFromTheBottomUp)
{
    auto panorama = Make(96, 40, kPixelRGBA8);
    BitmapTesting::Paint(*panorama, [](int32_t, int32_t y, uint8_t* p) {
        p[0] = p[1] = p[2] = uint8_t(y * 6);
        p[3] = 255;
    });
    const CQuickTimeVROptions options = FullTurnOf(96, 40);
    CError errors;
    auto source = RenderQuickTimeVRSourceImages(options, *panorama, errors, nullptr);
    ASSERT_TRUE(source) << errors.GetErrorText();
    EXPECT_EQ(source->GetWidth(), options.sourceWidth);
    EXPECT_EQ(source->GetHeight(), options.sourceHeight);
    auto view = source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    const int bottom = view->GetPixelAddressFast({10, 0})[0];
    const int top = view->GetPixelAddressFast({10, source->GetHeight() - 1})[0];
    EXPECT_LE(bottom, 6);
    EXPECT_GE(top, 39 * 6 - 6);
}
