// The distortion preview's picture: its sizes, the border around an uncorrected picture, the
// centre of correction, lines bent by a lens coming out straight at that lens's values, and a
// fisheye too wide for a flat picture.
#include "app/dialogs/DistortionPreview.h"
#include "app/widgets/BitmapResources.h"

#include "DistortionTesting.h"

#include "engine/foundation/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace DistortionTesting;
using Vantor::CIntPoint;

// Renders small synthetic pictures into a preview bitmap and judges the result by its pixels: flat
// colours show where the border runs, dark lines show whether a correction leaves them straight.
// The rendering tests build a source, let PreviewFor make a target of matching size, render with a
// lens, and read the target through Colour or the two search functions for dark pixels. Probe
// places are preview pixels with rows counted downward. kFace, the background, equals none of the
// picture colours, so a probe can tell the two apart.
const QColor kFace(200, 190, 180);

class DistortionPreview : public ::testing::Test {
protected:
    void SetUp() override { EnsureTileMemory(); }
};

Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> PreviewFor(Vantor::CMultiResolutionBitmap& source)
{
    Vantor::CError error;
    // The size follows from the source: 600 x 400 gives 467 x 311, on which the fixed probe places
    // of the tests rest.
    return Vantor::CMultiResolutionBitmap::Create(GetPreviewBitmapSize({source.GetWidth(), source.GetHeight()}),
                                                  source.GetPixelKind(), Vantor::CMultiResolutionBitmap::kLevel0Only,
                                                  nullptr, error);
}

// The horizontal shift is a percentage of the picture's width. Fields not set here keep the
// defaults of SPreviewLens.
SPreviewLens Lens(int32_t k1, int32_t k2, int32_t k3, int32_t horizontal = 0)
{
    SPreviewLens lens;
    lens.distortion = Distortion(k1, k2, k3);
    lens.horizontal = horizontal;
    return lens;
}

// The row of the darkest pixel of the column within [top, bottom).
int DarkestRow(Vantor::CMultiResolutionBitmap& preview, int x, int top, int bottom)
{
    // 256 lies above every 8-bit brightness, so the first readable pixel is taken. The strict
    // comparison lets the topmost of equally dark pixels win, and a column without a readable
    // pixel gives top.
    int best = top, darkest = 256;
    for (int y = top; y < bottom; ++y) {
        const int b = Brightness(preview, x, y);
        if (b >= 0 && b < darkest) darkest = b, best = y;
    }
    return best;
}

int DarkestColumn(Vantor::CMultiResolutionBitmap& preview, int y, int left, int right)
{
    // Works along a row as DarkestRow does down a column; for a line several pixels wide it
    // reports the leftmost of the darkest ones, not the middle.
    int best = left, darkest = 256;
    for (int x = left; x < right; ++x) {
        const int b = Brightness(preview, x, y);
        if (b >= 0 && b < darkest) darkest = b, best = x;
    }
    return best;
}

TEST_F(DistortionPreview, SourceIsReducedTo900PixelsAndThePreviewTo425PlusTenPercent)
{
    // Preview sizes are cut to whole pixels, not rounded: 600 x 400 is scaled to 425 x 283.3, and
    // ten percent more makes 467.5 x 311.7, hence 467 x 311. In the last case the source height of
    // 1 shrinks to 0.52 and ends as 0.
    const struct {
        CIntPoint photograph, source, preview;
    } cases[] = {
        {{4000, 3000}, {900, 675}, {467, 350}},
        {{600, 400}, {600, 400}, {467, 311}}, // not enlarged
        {{3000, 4000}, {675, 900}, {350, 467}},
        {{900, 900}, {900, 900}, {467, 467}},
        {{5000, 7}, {900, 1}, {467, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photograph.x << " x " << c.photograph.y);
        const CIntPoint source = GetPreviewSourceSize(c.photograph);
        EXPECT_EQ(source.x, c.source.x);
        EXPECT_EQ(source.y, c.source.y);
        const CIntPoint preview = GetPreviewBitmapSize(source);
        EXPECT_EQ(preview.x, c.preview.x);
        EXPECT_EQ(preview.y, c.preview.y);
    }
}

TEST_F(DistortionPreview, WithoutDistortionThePictureIsCentredInAFivePercentBorder)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(qRgb(200, 20, 20));
    auto source = BitmapFromImage(image);
    ASSERT_TRUE(source);
    auto preview = PreviewFor(*source);
    ASSERT_TRUE(preview);
    Vantor::CRawDistortionProj projection;
    ASSERT_TRUE(RenderDistortionPreview(*source, *preview, Lens(0, 0, 0), projection, true, kFace));
    // 467 x 311 around the picture scaled to 425 x 283.3: 21 columns and 14 rows of border.
    const struct {
        // The picture covers columns 21 to 446 and rows 13.8 to 297.2. The probes stand in pairs
        // around each edge: 19 and 23, 443 and 447, 12 and 16, 294 and 298.
        int x, y;
        bool border;
    } probes[] = {{2, 155, true},   {19, 155, true},  {23, 155, false}, {233, 155, false}, {443, 155, false},
                  {447, 155, true}, {464, 155, true}, {233, 2, true},   {233, 12, true},   {233, 16, false},
                  {233, 294, false}, {233, 298, true}, {233, 309, true}};
    for (const auto& p : probes) {
        const QColor colour = Colour(*preview, p.x, p.y);
        EXPECT_EQ(colour == kFace, p.border) << p.x << ", " << p.y << ": " << colour.name().toStdString();
        if (!p.border) {
            EXPECT_EQ(colour, QColor(200, 20, 20)) << p.x << ", " << p.y;
        }
    }
}

TEST_F(DistortionPreview, LinesBentByALensComeOutStraightAtItsValues)
{
    const struct {
        int32_t k1, k2, k3;
    } lenses[] = {{0, -20, 0}, {-20, 0, 0}, {0, 20, 0}, {-15, -30, 10}};
    for (const auto& k : lenses) {
        SCOPED_TRACE(testing::Message() << "K " << k.k1 << ", " << k.k2 << ", " << k.k3);
        const Vantor::CLensDistortion distortion = Distortion(k.k1, k.k2, k.k3);
        // Relative to the centre at (300, 200), these are row 40 and column 40 of the ideal plane.
        // They lie far out on purpose, since a line through the centre would not bend.
        auto source = BitmapFromImage(BentLines(600, 400, distortion, {-160}, {-260}));
        ASSERT_TRUE(source);
        auto preview = PreviewFor(*source);
        Vantor::CRawDistortionProj projection;
        // The line near the top: its row across the middle half of the preview, and the line near
        // the left edge: its column down the middle half.
        auto spread = [&](const SPreviewLens& lens) {
            // Each call draws over the same preview bitmap, so the measuring has to finish before
            // the next lens is rendered.
            EXPECT_TRUE(RenderDistortionPreview(*source, *preview, lens, projection, true, kFace));
            std::vector<int> rows, columns;
            // Without any distortion the lines would stand near row 42 and column 49 of the
            // preview (40 * 0.708 plus the border). Starting at column 60 keeps the upright line
            // out of the search for the level one.
            for (int x = 60; x <= 400; x += 20) rows.push_back(DarkestRow(*preview, x, 0, 100));
            for (int y = 40; y <= 270; y += 10) columns.push_back(DarkestColumn(*preview, y, 0, 120));
            const auto [rowLow, rowHigh] = std::minmax_element(rows.begin(), rows.end());
            const auto [columnLow, columnHigh] = std::minmax_element(columns.begin(), columns.end());
            // The larger spread counts, so the limit of 1 binds both lines, while the minimum of 8
            // is met as soon as one of them is bent.
            return std::max(*rowHigh - *rowLow, *columnHigh - *columnLow);
        };
        const int straight = spread(Lens(k.k1, k.k2, k.k3)), bent = spread(Lens(0, 0, 0));
        EXPECT_LE(straight, 1);
        EXPECT_GE(bent, 8);
    }
}

TEST_F(DistortionPreview, AHorizontalMisalignmentMovesTheCentreOfCorrectionRightByATenthOfTheWidth)
{
    // A vertical line through the middle, or a tenth of the width to the right of it: the
    // correction bends every line but the one through its centre.
    Vantor::CRawDistortionProj projection;
    auto straightness = [&](int32_t horizontal, int lineX) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Two columns, lineX - 1 and lineX, put the middle of the line exactly at x = lineX, so
        // 300 is the true middle of 600 columns.
        for (int y = 0; y < 400; ++y)
            for (int x : {lineX - 1, lineX}) image.setPixel(x, y, qRgb(0, 0, 0));
        auto source = BitmapFromImage(image);
        auto preview = PreviewFor(*source);
        EXPECT_TRUE(RenderDistortionPreview(*source, *preview, Lens(-30, -45, 0, horizontal), projection, true, kFace));
        std::vector<int> columns;
        for (int y = 5; y <= 305; y += 15) columns.push_back(DarkestColumn(*preview, y, 0, preview->GetWidth()));
        const auto [low, high] = std::minmax_element(columns.begin(), columns.end());
        return *high - *low;
    };
    // Ten percent of 600 is 60, added to the middle at 300. The map gives the centre in source
    // pixels, without any rendering.
    EXPECT_EQ(CDistortionPreviewMap(Lens(0, -40, 0, 10), {600, 400}, {467, 311}, projection).GetOpticalCentre().x,
              360);
    EXPECT_LE(straightness(0, 300), 1);
    // The two lines swap roles with the shift: the one at 360 bends while the centre is at 300 and
    // is straight once the centre has moved there. A shift to the wrong side would bend both.
    EXPECT_GE(straightness(0, 360), 5);
    EXPECT_LE(straightness(10, 360), 1);
    EXPECT_GE(straightness(10, 300), 5);
}

TEST_F(DistortionPreview, AFisheyeTooWideForAFlatPictureShowsOnlyTheBackground)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 10));
    auto source = BitmapFromImage(image);
    auto preview = PreviewFor(*source);
    Vantor::CRawDistortionProj projection;
    const struct {
        double fieldOfView;
        bool shown;
    } cases[] = {{120, true}, {180, false}, {300, false}};
    // A flat picture holds only rays less than 90 degrees off the axis. A field of 120 reaches 60
    // at the edge; 180 reaches exactly 90 and is already too wide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fieldOfView);
        SPreviewLens lens = Lens(0, 0, 0);
        lens.type = Vantor::ELensType::FullFrameFisheye;
        // An equal-area fisheye puts a ray at angle a from the axis at 2 * f * sin(a / 2). With a
        // as half the field and a half width of 300 pixels, 120 degrees gives f = 600 / (4 * 0.5)
        // = 300.
        lens.focalLength = 600 / (4 * std::sin(c.fieldOfView * M_PI / 180 / 4));
        const CDistortionPreviewMap map(lens, {600, 400}, {467, 311}, projection);
        EXPECT_EQ(map.IsUsable(), c.shown);
        // Rendering succeeds with an unusable map too and then paints the background. The preview
        // is reused, so the green of the first case must be painted over.
        ASSERT_TRUE(RenderDistortionPreview(*source, *preview, lens, projection, false, kFace));
        EXPECT_EQ(Colour(*preview, 233, 155) == QColor(10, 120, 10), c.shown);
        if (!c.shown) {
            EXPECT_EQ(Colour(*preview, 1, 1), kFace);
        }
    }
}

} // namespace
