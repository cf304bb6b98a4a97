/*
 * Checks how colour correction curves, each tied to an anchor point, are mixed into the pixels of
 * a warped image. The first tests set the applier up by hand: SetUp fixes the pixel kind and the
 * radius, AddAnchor adds the curves, and then the tiles are processed and single pixels read back.
 * The later ones give Compute two overlapping crops of one synthetic photo through a fake context,
 * and look at the anchors it finds, the measurements it caches, and the step left in the overlap.
 */
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/render/colour/ColorCorrectionApplier.h"

#include "ColorCorrectionTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

// A correction whose every curve gives table[v] = f(v). Flag word 1 keeps it out of preparation
// (no band limit, no clamp), so any value reaches the pixel loop.
CSmartPtr<CColorCorrection> MakeCorrection(PixelKind kind, uint32_t flags, const std::function<float(uint32_t)>& f)
{
    auto correction = CreateColorCorrectionLike(flags, kind);
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        CChannelCurve& curve = correction->GetCurve(c);
        // The loop runs to the curve's own count, so one helper serves the 8-bit and the 16-bit
        // kinds.
        for (uint32_t v = 0; v < curve.count; ++v) curve.table[v] = f(v);
    }
    return correction;
}

class StopAfterRows final : public IProgressNotifier {
public:
    explicit StopAfterRows(int rows) : m_rows(rows) {}
    // The fraction is ignored and only the reports are counted: with 1 the first report already
    // answers stop, with 2 the second one does.
    bool SetProgress(double) override { return --m_rows > 0; }

private:
    int m_rows;
};

class ColorCorrectionApplier : public BitmapTesting::CBitmapTest {
protected:
    // One row of pixels of one value (grey or all three colours).
    CSmartPtr<CMultiResolutionBitmap> MakeRow(PixelKind kind, int32_t width, uint32_t value, uint32_t alpha)
    {
        auto bitmap = Make(width, 1, kind);
        PaintBitmap(*bitmap, [&](int32_t, int32_t) { return CPixelValues{{value, value, value}, alpha}; });
        return bitmap;
    }
    CPixelValues Pixel(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y = 0)
    {
        return ReadPixel(*bitmap.CreateView(0, 4, 0), x, y);
    }
};

} // namespace

TEST_F(ColorCorrectionApplier, PixelTakesTheDistanceWeightedMeanOfTheAnchorsWithinTheRadius)
{
    // The corrections are given as functions of the pixel kind because a curve's table has to
    // match the kind of the case that uses it.
    const auto identity = [](PixelKind k) { return CreateColorCorrection(k); };
    const auto plus20 = [](PixelKind k) {
        return MakeCorrection(k, kColorCorrectionSkipSaturated, [](uint32_t v) { return float(v + 20); });
    };
    const auto constant = [](float value) {
        return [value](PixelKind k) { return MakeCorrection(k, kColorCorrectionIdentity, [=](uint32_t) { return value; }); };
    };
    struct CAnchorCase {
        double x;
        std::function<CSmartPtr<CColorCorrection>(PixelKind)> correction;
    };
    // An anchor at distance 10 no longer counts, so the first case stays at 100. Distances 4 and 4
    // weigh the same: (100 + 120) / 2 = 110. Distances 6 and 4 weigh as 4 to 6: (4 * 100 + 6 *
    // 120) / 10 = 112. Results are rounded and then held at the top of the kind, since 255.7 would
    // round to 256, which 8 bits cannot store. A pixel of alpha 0 is skipped and keeps its colour.
    const struct {
        const char* what;
        PixelKind kind;
        uint32_t value, alpha;
        std::vector<CAnchorCase> anchors; // on the row, the pixel at x = 4, radius 10
        uint32_t expected;
    } cases[] = {
        {"exactly at the radius", kPixelRGBA8, 100, 255, {{-6, plus20}, {14, plus20}}, 100},
        {"own centre only", kPixelRGBA8, 100, 255, {{4, identity}}, 100},
        {"halfway to a neighbour", kPixelRGBA8, 100, 255, {{0, identity}, {8, plus20}}, 110},
        {"nearer the neighbour", kPixelGrey8, 100, 255, {{-2, identity}, {8, plus20}}, 112},
        {"254.6 rounds up", kPixelRGBA8, 100, 255, {{4, constant(254.6f)}}, 255},
        {"255.7 stays at the top", kPixelRGBA8, 100, 255, {{4, constant(255.7f)}}, 255},
        {"16 bits stop at 65535", kPixelRGBA16, 1000, 65535, {{4, constant(70000.f)}}, 65535},
        {"16-bit grey", kPixelGrey16, 1000, 65535, {{0, identity}, {8, plus20}}, 1010},
        {"void pixel", kPixelRGBA8, 100, 0, {{4, plus20}}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bitmap = MakeRow(c.kind, 9, c.value, c.alpha);
        Vantor::CColorCorrectionApplier applier;
        // The kind has to be set before the anchors are added, because AddAnchor drops a
        // correction of another kind.
        applier.SetUp(c.kind, 10, 0, 0);
        for (const auto& a : c.anchors) applier.AddAnchor(a.x, 0, a.correction(c.kind), true);
        // Without this check a refused anchor would let the cases that expect an unchanged pixel
        // pass for the wrong reason.
        ASSERT_EQ(applier.GetAnchors().size(), c.anchors.size());
        ASSERT_TRUE(ProcessAllTiles(*bitmap, applier));
        const CPixelValues p = Pixel(*bitmap, 4);
        EXPECT_EQ(p.colour[0], c.expected);
        // Grey kinds have one colour channel, so the third is compared for the colour kinds only.
        if (!IsGrayPixelKind(c.kind)) {
            EXPECT_EQ(p.colour[2], c.expected);
        }
        EXPECT_EQ(p.alpha, c.alpha);
    }
}

TEST_F(ColorCorrectionApplier, UndefinedEntriesAndForeignKindsLeavePixelsUnchanged)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    auto bitmap = MakeRow(kPixelRGBA8, 9, 100, 255);
    Vantor::CColorCorrectionApplier applier;
    applier.SetUp(kPixelRGBA8, 10, 0, 0);
    // Measured flags without the band limit: preparation clamps but keeps the undefined entries.
    const auto undefined = MakeCorrection(kPixelRGBA8, kColorCorrectionSkipSaturated, [](uint32_t) { return nan; });
    applier.AddAnchor(4, 0, undefined, true);
    // An 8-bit applier must never index a 16-bit table (or the reverse).
    applier.AddAnchor(4, 0, MakeCorrection(kPixelRGBA16, 1, [](uint32_t) { return 0.f; }), true);
    // Only the 8-bit correction was taken. The refused one maps every value to 0, so using it
    // would show as a black pixel.
    ASSERT_EQ(applier.GetAnchors().size(), 1u);
    EXPECT_TRUE(std::isnan(undefined->GetCurve(kRedCurve).table[100])) << "the caller's correction is not changed";
    ASSERT_TRUE(ProcessAllTiles(*bitmap, applier));
    EXPECT_EQ(Pixel(*bitmap, 4).colour[0], 100u);

    // A tile of another kind is left alone.
    auto wide = MakeRow(kPixelRGBA16, 9, 100, 65535);
    // The curve would turn any pixel it touched to 0, so the 100 read below proves that the 16-bit
    // tile was passed over, although processing still reports success.
    applier.SetUp(kPixelRGBA8, 10, 0, 0);
    applier.AddAnchor(4, 0, MakeCorrection(kPixelRGBA8, 1, [](uint32_t) { return 0.f; }), true);
    ASSERT_TRUE(ProcessAllTiles(*wide, applier));
    EXPECT_EQ(Pixel(*wide, 4).colour[0], 100u);
}

TEST_F(ColorCorrectionApplier, StoppedTileKeepsItsCorrectedRowsAndIsMarkedModified)
{
    auto bitmap = Make(4, 3, kPixelGrey8);
    PaintBitmap(*bitmap, [](int32_t, int32_t) { return CPixelValues{{100, 0, 0}, 255}; });
    Vantor::CColorCorrectionApplier applier;
    // The radius exceeds any distance in this 4 x 3 image and there is one anchor, so a corrected
    // pixel is exactly 100 + 50 = 150.
    applier.SetUp(kPixelGrey8, 100, 0, 0);
    applier.AddAnchor(0, 0, MakeCorrection(kPixelGrey8, 1, [](uint32_t v) { return float(v + 50); }), true);

    CTileAccess tile;
    bitmap->LockTile(0, tile, true);
    // The first report comes once row 0 is done, so stopping there leaves row 0 corrected and row
    // 1 as it was.
    StopAfterRows stop(1);
    EXPECT_FALSE(applier.ProcessTile(tile, &stop));
    // A stopped tile must still be marked, since its first row has already changed.
    EXPECT_TRUE(tile.dirtySignalled);
    tile.Clear();
    EXPECT_EQ(Pixel(*bitmap, 2, 0).colour[0], 150u);
    EXPECT_EQ(Pixel(*bitmap, 2, 1).colour[0], 100u);
}

namespace {

// Two crops of one photo side by side, 200 x 100 each, overlapping by 100 pixels; the second one
// is exposed 1.3 times brighter.
class ExposureStep : public BitmapTesting::CBitmapTest {
protected:
    void SetUp() override
    {
        BitmapTesting::CBitmapTest::SetUp();
        context.kind = kPixelRGBA8;
        // The diagonal is about 223.6, so the radius is 201. The two centres are 100 apart, which
        // puts each well within reach of the other.
        context.radius = int32_t(0.9 * std::hypot(200, 100));
        for (int i = 0; i < 2; ++i) {
            const double left = 100.0 * i;
            auto bitmap = Make(200, 100, kPixelRGBA8);
            PaintBitmap(*bitmap, [&](int32_t x, int32_t y) {
                CPixelValues p;
                for (int c = 0; c < 3; ++c) {
                    // The pattern depends on left + x, so column 100 of the first crop and column
                    // 0 of the second show the same spot of the photo. Its values lie between 27.5
                    // and 162.5; 1.3 times the highest is about 211, so the brighter crop does not
                    // saturate and the step stays a pure factor.
                    const double photo = 20 + 150 * (0.5 + 0.45 * std::sin((left + x) / 11.0 + c) * std::cos(y / 7.0));
                    p.colour[size_t(c)] = uint32_t(std::floor(photo * (i == 1 ? 1.3 : 1) + 0.5));
                }
                p.alpha = 255;
                return p;
            });
            images[i].warped = CPlacedBitmap(CQuadrilateral::FromRect(left, 0, left + 200, 100), bitmap, 1);
            images[i].centre = {left + 100, 50};
            context.infos.push_back(&images[i]);
            context.points.push_back({false, images[i].centre, &images[i]});
        }
    }

    // Mean and largest channel difference over the overlap.
    void Difference(double& mean, uint32_t& largest)
    {
        auto a = images[0].warped.GetBitmap()->CreateView(0, 4, 0);
        auto b = images[1].warped.GetBitmap()->CreateView(0, 4, 0);
        double sum = 0;
        largest = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 100; x < 200; ++x) {
                // Column x of the first image lies over column x - 100 of the second.
                const CPixelValues pa = ReadPixel(*a, x, y), pb = ReadPixel(*b, x - 100, y);
                for (size_t c = 0; c < 3; ++c) {
                    // The channels are unsigned, so the smaller is always taken from the larger; a
                    // plain difference could wrap round.
                    const uint32_t d = pa.colour[c] > pb.colour[c] ? pa.colour[c] - pb.colour[c] : pb.colour[c] - pa.colour[c];
                    sum += d;
                    largest = std::max(largest, d);
                }
            }
        mean = sum / (100 * 100 * 3);
    }

    CFakeContext context;
    CFakeImageInfo images[2] = {CFakeImageInfo(0, 0), CFakeImageInfo(0, 1)};
};

} // namespace

TEST_F(ExposureStep, CorrectingBothImagesRemovesTheStepInTheirOverlap)
{
    double before = 0, after = 0;
    uint32_t largestBefore = 0, largestAfter = 0;
    Difference(before, largestBefore);
    // Makes sure there is a step to remove, or the limits at the end would prove nothing.
    ASSERT_GT(before, 20);

    // Each image keeps its own look at its own centre and takes on the neighbour's at the
    // neighbour's centre. Midway, at x = 150, values of 100 and 130 both become 115. The images
    // are corrected in place one after the other; the first Compute caches the measurement for
    // both, so the second need not measure against pixels already changed.
    for (CFakeImageInfo& image : images) {
        Vantor::CColorCorrectionApplier applier;
        ASSERT_TRUE(applier.Compute(context, image, image.warped));
        EXPECT_EQ(applier.GetAnchors().size(), 2u);
        ASSERT_EQ(applier.GetActiveProcessor(), &applier);
        ASSERT_TRUE(ProcessAllTiles(*image.warped.GetBitmap(), applier));
    }
    Difference(after, largestAfter);
    EXPECT_LT(after, 1.0) << "before " << before;
    EXPECT_LE(largestAfter, 4u) << "before " << largestBefore;
}

TEST_F(ExposureStep, AnchorsComeFromPointsInsideOrWithinTheRadiusOfTheBorder)
{
    // A third image whose point lies right of the first image's border (x = 200) by 60 pixels;
    // it does not overlap the first image, so its correction is the identity and is not cached.
    CFakeImageInfo far(0, 2);
    far.warped = CPlacedBitmap(CQuadrilateral::FromRect(235, 25, 285, 75), Make(50, 50, kPixelRGBA8), 1);
    context.infos.push_back(&far);
    context.points.push_back({false, {260, 50}, &far});
    // The point lies 60 from the border, so a radius of 59 just misses it and 61 just reaches it.
    for (const auto& [radius, anchors] : {std::pair{59, 2u}, std::pair{61, 3u}}) {
        context.radius = radius;
        Vantor::CColorCorrectionApplier applier;
        ASSERT_TRUE(applier.Compute(context, images[0], images[0].warped));
        ASSERT_EQ(applier.GetAnchors().size(), anchors) << "radius " << radius;
        EXPECT_EQ(applier.GetAnchors()[0].x, 100);
        EXPECT_EQ(applier.GetAnchors()[1].x, 200); // the neighbour's point on the border counts as inside
        // With two anchors the last one is the measured neighbour, so the identity is required
        // only when the far image has supplied a third.
        EXPECT_TRUE(applier.GetAnchors().back().correction->IsIdentity() || anchors == 2);
    }
    // The measured neighbour is cached both ways; the identity of a failed measurement is not.
    EXPECT_EQ(images[0].cache->size(), 1u);
    EXPECT_EQ(images[1].cache->size(), 1u);
    EXPECT_EQ(far.cache->size(), 0u);
}

TEST_F(ExposureStep, OwnAnchorAloneLeavesTheApplierInactiveAndFailuresGiveNoAnchors)
{
    // The neighbour stays in the list of images; without its point it supplies no anchor.
    context.points.pop_back(); // the neighbour's point
    Vantor::CColorCorrectionApplier applier;
    ASSERT_TRUE(applier.Compute(context, images[0], images[0].warped));
    EXPECT_EQ(applier.GetAnchors().size(), 1u);
    EXPECT_TRUE(applier.GetAnchors()[0].correction->IsIdentity());
    // An identity alone would change no pixel, so no processor is offered and the pass over the
    // tiles can be left out.
    EXPECT_EQ(applier.GetActiveProcessor(), nullptr);

    // The applier still holds the anchor of the successful run, so this also checks that a stopped
    // Compute leaves none behind.
    context.terminateAfter = 0;
    EXPECT_FALSE(applier.Compute(context, images[0], images[0].warped));
    EXPECT_TRUE(applier.GetAnchors().empty());
    // Termination is switched off again so that the next failure comes from the absent bitmap
    // alone.
    context.terminateAfter = -1;
    images[0].hasBitmap = false;
    EXPECT_FALSE(applier.Compute(context, images[0], images[0].warped));
}

TEST_F(ExposureStep, OffsetsTakeWarpedPixelsToTheResultPixelsOfThePlacementPoints)
{
    // The result is drawn at twice the scale of the output units and the image's point sits
    // 3 pixels right of and 1 pixel below its scaled centre.
    context.scale = 2;
    // The scaled centre is (200, 100) and the point is (203, 101), so the offsets expected below
    // are 3 and 1.
    context.points[0].point = {2 * 100 + 3, 2 * 50 + 1};
    images[0].warped.SetScale(0.5);
    Vantor::CColorCorrectionApplier applier;
    ASSERT_TRUE(applier.Compute(context, images[0], images[0].warped));
    EXPECT_EQ(applier.GetOffsetX(), 3);
    EXPECT_EQ(applier.GetOffsetY(), 1);
    // The radius is taken over as the context gives it; the scale of 2 does not multiply it.
    EXPECT_EQ(applier.GetRadius(), double(context.radius));
}
