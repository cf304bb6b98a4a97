#include "engine/render/crop/CropResultingImage.h"
#include "engine/render/tests/CropTesting.h"

#include <gtest/gtest.h>

using namespace Vantor;
using namespace CropTesting;

namespace {

class CropResultingImage : public BitmapTesting::CBitmapTest {
protected:
    // A rendered result of width by height pixels at scale 1, its output frame starting at (0, 0).
    CSmartPtr<CMultiResolutionBitmap> MakeResult(CTestCropContext& context, int32_t width, int32_t height)
    {
        auto bitmap = Make(width, height, kPixelRGBA8);
        context.result = CPlacedBitmap(CQuadrilateral::FromRect(0, 0, width, height), bitmap, 1);
        return bitmap;
    }
};

void ExpectQuadrilateral(const CQuadrilateral& actual, const CQuadrilateral& expected, double tolerance,
                         const char* name)
{
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual.Corner(i).x, expected.Corner(i).x, tolerance) << name << " corner " << i;
        EXPECT_NEAR(actual.Corner(i).y, expected.Corner(i).y, tolerance) << name << " corner " << i;
    }
}

// The first row reaches the north pole, the last the south pole.
void SetPolarRows(CTestCropContext& context)
{
    context.rows = {{{{180, 60}, 30, 90}}, {{{180, -60}, -90, -30}}};
}

} // namespace

TEST_F(CropResultingImage, FindsTheLargestCoveredRectangleOfAnIrregularMask)
{
    // A tall narrow block between the centres, a band left of it (narrower at the far left) and a
    // higher band right of it. The largest covered rectangle trades the block's height for the
    // width of both bands: [30, 200) x [40, 60).
    auto bitmap = Make(200, 100, kPixelGrey8);
    Paint(*bitmap, 90, 0, 110, 100);
    Paint(*bitmap, 30, 40, 90, 60);
    Paint(*bitmap, 0, 45, 30, 55);
    Paint(*bitmap, 110, 35, 200, 65);
    CQuadrilateral quadrilateral = CQuadrilateral::FromRect(0, 0, 200, 100);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(CCropResultingImage::FindCoveredRectangle(*bitmap, quadrilateral, width, height, {95, 50}, {105, 50},
                                                          false));
    ExpectQuadrilateral(quadrilateral, CQuadrilateral::FromRect(30, 40, 200, 60), 0, "mask");
    EXPECT_EQ(width, 170);
    EXPECT_EQ(height, 20);

    // With wrap the full width is kept: only rows covered from edge to edge count.
    quadrilateral = CQuadrilateral::FromRect(0, 0, 200, 100);
    ASSERT_TRUE(CCropResultingImage::FindCoveredRectangle(*bitmap, quadrilateral, width, height, {}, {}, true));
    ExpectQuadrilateral(quadrilateral, CQuadrilateral::FromRect(0, 45, 200, 55), 0, "wrap");

    // A middle row that is not covered between the centres: nothing found, nothing changed.
    quadrilateral = CQuadrilateral::FromRect(0, 0, 200, 100);
    EXPECT_FALSE(CCropResultingImage::FindCoveredRectangle(*bitmap, quadrilateral, width, height, {95, 20}, {150, 20},
                                                           false));
    EXPECT_EQ(quadrilateral, CQuadrilateral::FromRect(0, 0, 200, 100));
}

TEST_F(CropResultingImage, CentresOutsideTheBitmapAreKeptInsideIt)
{
    // Covered but for column 25 in rows 0..3; the centres lie beyond both edges (a last image seen
    // again after 360 degrees) and in reverse order. A row test that started outside the bitmap
    // would find no void pixel and take those rows as covered.
    auto bitmap = Make(50, 20, kPixelGrey8);
    Paint(*bitmap, 0, 0, 25, 4);
    Paint(*bitmap, 26, 0, 50, 4);
    Paint(*bitmap, 0, 4, 50, 20);
    CQuadrilateral quadrilateral = CQuadrilateral::FromRect(0, 0, 50, 20);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(CCropResultingImage::FindCoveredRectangle(*bitmap, quadrilateral, width, height, {80, 10}, {-30, 10},
                                                          false));
    ExpectQuadrilateral(quadrilateral, CQuadrilateral::FromRect(0, 4, 50, 20), 0, "clamped");
    EXPECT_FALSE(CCropResultingImage::FindCoveredRectangle(*bitmap, quadrilateral, width, height, {NAN, 10}, {5, 10},
                                                           false));
}

TEST_F(CropResultingImage, CutsAResultToItsNonVoidPixelsAndDescribesTheCut)
{
    CTestCropContext context;
    auto result = MakeResult(context, 100, 50);
    Paint(*result, 10, 5, 90, 45);
    context.SetRow({{30, 25}, {70, 25}});
    SCropPlacement placement;
    auto output = CCropResultingImage().CropResult(context, placement);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->GetWidth(), 80);
    EXPECT_EQ(output->GetHeight(), 40);
    EXPECT_EQ(PixelAt(*output, 0, 0), PatternAt(kPixelRGBA8, 10, 5));
    EXPECT_EQ(PixelAt(*output, 79, 39), PatternAt(kPixelRGBA8, 89, 44));
    EXPECT_FALSE(context.report.HasErrors() || context.report.HasWarnings());

    // Published twice: the whole result, then the cut in result pixels with the size of the cut
    // image and the cut image as the merged picture.
    ASSERT_EQ(context.published.size(), 2u);
    EXPECT_EQ(context.published[0].quadrilateral, CQuadrilateral::FromRect(0, 0, 100, 50));
    EXPECT_EQ(context.published[0].width, 100);
    EXPECT_EQ(context.publishedOutputs[0], result);
    EXPECT_EQ(context.published[1].quadrilateral, CQuadrilateral::FromRect(10, 5, 90, 45));
    EXPECT_EQ(context.published[1].width, 80);
    EXPECT_EQ(context.published[1].height, 40);
    EXPECT_EQ(context.publishedOutputs[1], output);
    EXPECT_EQ(context.output, output);

    // The suggestion for the uncropped output: all of it is covered.
    EXPECT_TRUE(placement.valid);
    EXPECT_EQ(placement.quadrilateral, CQuadrilateral::FromRect(0, 0, 80, 40));
}

TEST_F(CropResultingImage, AutoCropFallsBackToTheNonVoidBoundsWhenTheMiddleRowIsNotCovered)
{
    CTestCropContext context;
    auto result = MakeResult(context, 100, 50);
    Paint(*result, 10, 5, 90, 45);
    auto view = result->CreateView(0, 4, 0);
    SetVoidPixel(view->LockTileAt(CIntPoint(40, 25))->GetPixelAddressUnchecked(CIntPoint(40, 25)), kPixelRGBA8);
    view = nullptr;
    context.SetRow({{30, 25}, {70, 25}});
    context.settings.autoCrop = true;
    SCropPlacement placement;
    auto output = CCropResultingImage().CropResult(context, placement);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->GetWidth(), 80);
    EXPECT_EQ(output->GetHeight(), 40);
    ASSERT_EQ(context.report.GetWarningCount(), 1u);
    EXPECT_EQ(context.report.GetWarningIdAt(0), kMessageNoCoveredRectangle);
    EXPECT_FALSE(placement.valid); // already cut as asked: no suggestion
}

TEST_F(CropResultingImage, AWrappingPanoramaIsLimitedToItsRowCentresAndCutToItsCoveredRows)
{
    // Rows 20..179 covered all round, a ragged strip above; the starting row's first image is seen
    // again after 360 pixels.
    CTestCropContext context;
    auto result = MakeResult(context, 400, 200);
    Paint(*result, 0, 20, 400, 180);
    Paint(*result, 0, 10, 200, 20);
    context.SetRow({{20, 100}, {200, 100}, {380, 100}});
    context.settings.wrapping360 = true;
    context.settings.autoCrop = true;
    SCropPlacement placement;
    auto output = CCropResultingImage().CropResult(context, placement);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->GetWidth(), 360);
    EXPECT_EQ(output->GetHeight(), 160);
    EXPECT_EQ(PixelAt(*output, 0, 0), PatternAt(kPixelRGBA8, 20, 20));
    EXPECT_EQ(PixelAt(*output, 359, 159), PatternAt(kPixelRGBA8, 379, 179));
    ASSERT_EQ(context.published.size(), 2u);
    EXPECT_EQ(context.published[1].quadrilateral, CQuadrilateral::FromRect(20, 20, 380, 180));
    EXPECT_EQ(context.published[1].width, 360);
    EXPECT_EQ(context.published[1].height, 160); // the cut image's size, not that of the first cut (170)
    EXPECT_FALSE(placement.valid);
}

TEST_F(CropResultingImage, OnlyAProjectOfSeveralImagesIsStraightened)
{
    for (const int32_t images : {1, 2}) {
        CTestCropContext context;
        auto result = MakeResult(context, 100, 50);
        Paint(*result, 10, 5, 90, 45);
        context.SetRow({{20, 20}, {80, 30}});
        context.settings.imageCount = images;
        context.settings.alignRowsHorizontally = true;
        SCropPlacement placement;
        auto output = CCropResultingImage().CropResult(context, placement);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->GetWidth() == 80 && output->GetHeight() == 40, images == 1) << images << " images";
    }
}

TEST_F(CropResultingImage, AlignToStartRowTurnsTheCutAlongTheRowUnlessTheRowIsLevelOrUpright)
{
    const CQuadrilateral box = CQuadrilateral::FromRect(0, 0, 100, 50);
    const struct {
        const char* name;
        CDoublePoint first, last;
        CQuadrilateral expected;
        int32_t width, height;
    } cases[] = {
        {"level within 0.005 pixels", {10, 20}, {90, 20.004}, box, 80, 40},
        {"upright", {50, 10}, {50, 40}, box, 80, 40},
        // Slope 1/8: the turned rectangle around the box, each old corner on one of its edges.
        {"rising", {10, 20}, {90, 30}, {{1.53846, -12.30769}, {106.15385, 0.76923}, {-6.15385, 49.23077}, {98.46154, 62.30769}}, 105, 62},
    };
    for (const auto& c : cases) {
        CTestCropContext context;
        context.result = CPlacedBitmap(box, nullptr, 1);
        context.SetRow({c.first, c.last});
        CQuadrilateral quadrilateral = box;
        int32_t width = 80, height = 40;
        CCropResultingImage::AlignToStartRow(context, quadrilateral, width, height);
        ExpectQuadrilateral(quadrilateral, c.expected, 1e-4, c.name);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
}

TEST_F(CropResultingImage, PreviewSizes)
{
    const struct {
        bool preview;
        int32_t previewSize;
        uint32_t fixed;
        bool wrapping, poles;
        int32_t width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {false, 4, 150, false, false, 300, 100, 300, 100},
        {true, 4, 150, false, false, 300, 100, 150, 50},
        {true, 5, 50, false, false, 300, 100, 150, 50},
        {true, 4, 0, false, false, 300, 100, 300, 100},
        {true, 2, 150, false, false, 300, 100, 300, 100},
        {true, 4, 1001, true, true, 1234, 500, 1000, 500},
        {true, 5, 300, true, true, 900, 400, 600, 300},
        {false, 0, 0, true, true, 700, 300, 600, 300},
        {true, 4, 1001, true, false, 2000, 500, 1001, 250},
        {true, 4, 1, true, true, 10, 5, 2, 1},
    };
    for (const auto& c : cases) {
        CTestCropContext context;
        context.preview = c.preview;
        context.settings.previewSize = c.previewSize;
        context.settings.previewWidthOrHeight = c.fixed;
        context.settings.wrapping360 = c.wrapping;
        if (c.poles) SetPolarRows(context);
        int32_t width = c.width, height = c.height;
        CCropResultingImage::ApplyPreviewSize(context, width, height);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height << " size " << c.previewSize << " " << c.fixed;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height << " size " << c.previewSize << " " << c.fixed;
    }
}

TEST_F(CropResultingImage, ExtractSharesCropsOrResamples)
{
    auto source = Make(200, 100, kPixelRGBA8);
    Paint(*source, 0, 0, 200, 100);
    auto view = source->CreateView(0, 16, 0);
    const CQuadrilateral rectangle = CQuadrilateral::FromRect(10, 20, 110, 70);
    // Whole corners, but the top edge is not level: resampled, so (50, 0) comes from (60, 25).
    const CQuadrilateral sheared{{10, 20}, {110, 30}, {10, 70}, {110, 80}};
    const struct {
        const char* name;
        CQuadrilateral quadrilateral;
        int32_t width, height;
        bool resampled;
        CIntPoint at, from;
    } cases[] = {
        {"rectangle at its size", rectangle, 100, 50, false, {99, 49}, {109, 69}},
        {"rectangle at twice its size", rectangle, 200, 100, true, {100, 50}, {60, 45}},
        {"sheared with whole corners", sheared, 100, 50, true, {50, 0}, {60, 25}},
    };
    for (const auto& c : cases) {
        CTestCropContext context;
        auto result = CCropResultingImage::Extract(context, *view, c.quadrilateral, c.width, c.height, 10402);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->GetWidth(), c.width) << c.name;
        EXPECT_EQ(result->GetHeight(), c.height) << c.name;
        EXPECT_EQ(PixelAt(*result, c.at.x, c.at.y), PatternAt(kPixelRGBA8, c.from.x, c.from.y)) << c.name;
        EXPECT_EQ(PixelAt(*result, 0, 0), PatternAt(kPixelRGBA8, 10, 20)) << c.name;
        // Only a resampling restarts the progress under its text.
        EXPECT_EQ(context.handler->texts.size(), c.resampled ? 1u : 0u) << c.name;
    }

    CTestCropContext context;
    EXPECT_EQ(CCropResultingImage::Extract(context, *view, CQuadrilateral::FromRect(0, 0, 200, 100), 200, 100, 10402),
              source);
    EXPECT_FALSE(CCropResultingImage::Extract(context, *view, rectangle, 1 << 30, 1 << 30, 10402));
    EXPECT_TRUE(context.report.HasErrors());
}

TEST_F(CropResultingImage, AStoppedRunGivesNoOutputAndAVoidResultComesBackUncut)
{
    for (const int32_t stopAfter : {0, 1}) {
        CTestCropContext context;
        auto result = MakeResult(context, 100, 50);
        Paint(*result, 10, 5, 90, 45);
        context.SetRow({{30, 25}, {70, 25}});
        context.terminateAfterPublishing = stopAfter;
        SCropPlacement placement;
        EXPECT_FALSE(CCropResultingImage().CropResult(context, placement)) << stopAfter;
        EXPECT_EQ(context.published.size(), size_t(stopAfter + 1));
    }
    CTestCropContext context;
    auto result = MakeResult(context, 100, 50);
    SCropPlacement placement;
    EXPECT_EQ(CCropResultingImage().CropResult(context, placement), result);
    EXPECT_TRUE(placement.valid);
    EXPECT_EQ(placement.width, 100);
}
