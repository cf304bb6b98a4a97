/*
 * Checks how the colour difference between two overlapping images is measured, from the block grid
 * up to the finished pair of corrections. The images are crops of one synthetic photograph, so two
 * crops differ in their overlap only by the exposure a test applied, and the measured gamma and
 * gain can be compared with it. The grid divides the overlap into blocks, the detector scores them
 * and shuts out those that disagree, and the distribution scanner collects the pixels of the rest.
 * A second fixture puts four images around a full turn to test overlaps across the seam.
 */
#include "engine/render/colour/BlockScanner.h"
#include "engine/render/colour/ColorCorrectionMeasurement.h"
#include "engine/render/colour/ColorDistributionScanner.h"
#include "engine/render/colour/DissimilarBlockDetector.h"

#include "ColorCorrectionTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Vantor;
using namespace Vantor::Testing;

namespace {

// One photograph over the output frame (output units), periodic over 360 units across.
double Photo(double u, double v, int channel)
{
    // Seven whole waves fit into 360 units, so u = -60 and u = 300 give the same value and crops
    // continue across the turn. Sine times cosine stays within -1..1, which keeps the result
    // within 0.05..0.95.
    const double turn = 2 * std::numbers::pi / 360;
    return 0.5 + 0.45 * std::sin(7 * turn * u + channel + 0.8 * std::sin(v / 6.1)) * std::cos(v / 9.3 + 0.5 * channel);
}

// Changes a value of the kind's range: gain × value^gamma, rounded and clamped.
struct CExposure {
    double gamma = 1;
    double gain = 1;
    // Works on stored values, not on 0..1: with gamma 0.9 and gain 1.5 the value 100 becomes 1.5 ×
    // 63.1 = 94.6, stored as 95. Clamping loses detail; under a gain of 10 all 8-bit values from
    // 26 up turn into 255.
    uint32_t Apply(uint32_t value, uint32_t maximum) const
    {
        const double v = std::floor(gain * std::pow(double(value), gamma) + 0.5);
        return uint32_t(std::clamp(v, 0.0, double(maximum)));
    }
};

class ColorCorrectionMeasurement : public BitmapTesting::CBitmapTest {
protected:
    // A crop of the photo covering [left, left + width / scale) x [top, top + height / scale) of the
    // output frame, its values 20..190 (times 257 for 16 bits) seen through the exposure.
    CPlacedBitmap MakeCrop(PixelKind kind, double left, double top, int32_t width, int32_t height, double scale,
                           CExposure exposure = {})
    {
        auto bitmap = Make(width, height, kind);
        const uint32_t maximum = kind == kPixelGrey16 || kind == kPixelRGBA16 ? 65535 : 255;
        const double unit = maximum == 255 ? 1 : 257;
        PaintBitmap(*bitmap, [&](int32_t x, int32_t y) {
            CPixelValues p;
            for (int c = 0; c < 3; ++c) {
                // Sampling by output position instead of pixel index makes crops comparable: at
                // scale 1, pixel 0 of a crop starting at 100 shows the same as pixel 100 of a crop
                // starting at 0.
                const uint32_t value = uint32_t(std::floor((20 + 170 * Photo(left + x / scale, top + y / scale, c)) * unit));
                p.colour[size_t(c)] = exposure.Apply(value, maximum);
            }
            p.alpha = maximum;
            return p;
        });
        return CPlacedBitmap(CQuadrilateral::FromRect(left, top, left + width / scale, top + height / scale), bitmap,
                             scale);
    }

    // Registers the image by number in infos and by position in points. The point is multiplied by
    // the scale at the time of the call, so context.scale has to be set before. Both lists keep
    // the address of info, which has to outlive their use.
    void AddImage(CFakeImageInfo& info, const CPlacedBitmap& warped)
    {
        info.warped = warped;
        const CDoubleRect box = warped.GetQuadrilateral().GetBoundingBox();
        info.centre = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        context.infos.push_back(&info);
        context.points.push_back({false, {info.centre.x * context.scale, info.centre.y * context.scale}, &info});
    }

    CFakeContext context;
};

} // namespace

TEST(BlockScanner, GridHasAtMostEightyBlocksEachWayAndTheLastOnesEndAtTheEdge)
{
    const struct {
        uint32_t width;
        uint32_t columns, blockWidth, lastWidth;
    } cases[] = {{100, 6, 19, 5}, {2000, 80, 25, 25}, {15, 1, 30, 15}, {1296, 80, 16, 32}};
    // Width 100 gives five blocks of 19 and one with the remaining 5. Width 1296 would need 81
    // blocks of 16; the limit of 80 leaves 79 × 16 = 1264, so the last block grows to 32.
    for (const auto& c : cases) {
        const CBlockScanner grid(c.width, 40);
        EXPECT_EQ(grid.GetColumns(), c.columns) << c.width;
        EXPECT_EQ(grid.GetBlockWidth(), c.blockWidth) << c.width;
        std::vector<CBlockScanner::CScannerState> row;
        grid.Scan([&](const CBlockScanner::CScannerState& s) {
            if (s.row == 0) row.push_back(s);
        });
        ASSERT_EQ(row.size(), c.columns);
        EXPECT_EQ(row.back().x1 - row.back().x0, int32_t(c.lastWidth)) << c.width;
        EXPECT_EQ(row.back().x1, int32_t(c.width));
        for (size_t i = 1; i < row.size(); ++i) EXPECT_EQ(row[i].x0, row[i - 1].x1);
    }
}

TEST(DissimilarBlockDetector, LetsTheLowestScoringBlocksBackWhenMoreThanFourFifthsScore)
{
    // 100 measured blocks. Errors of 1 against 0 exceed a channel's threshold (mean + rms) as long
    // as fewer than 38 blocks carry them.
    const auto classify = [](int scoringBlocks, uint32_t& unusable, uint32_t& usableScoringOne) {
        const CBlockScanner grid(160, 160); // 10 x 10 blocks
        // Null views are enough here: the errors come in through RecordBlock, and Detect, which
        // compares pixels, is not called.
        CDissimilarBlockDetector detector(grid, {}, {}, nullptr, nullptr);
        for (uint32_t i = 0; i < 100; ++i) {
            // With 30 of 100 blocks at 1 the mean is 0.3 and the rms 0.548, together 0.848, so an
            // error of 1 lies above the threshold. Spreading the scoring blocks over several
            // channels keeps each channel that sparse; 80 in one channel would give 0.8 + 0.894
            // and none would score.
            double errors[4] = {};
            if (i < 30) errors[0] = errors[3] = 1; // luminance and blue: score 2
            else if (i < 60) errors[1] = 1;
            else if (i < 60 + uint32_t(scoringBlocks - 60)) errors[2] = 1;
            detector.RecordBlock(i, 10, errors);
        }
        detector.ClassifyBlocks();
        unusable = detector.GetUnusableBlockCount();
        usableScoringOne = 0;
        for (uint32_t i = 30; i < 100; ++i)
            if (detector.GetBlock(i).score == 1 && detector.IsUsable(i)) ++usableScoringOne;
    };
    uint32_t unusable = 0, back = 0;
    classify(90, unusable, back); // sorted scores: 60 ones, 30 twos; position 80 holds a two
    EXPECT_EQ(unusable, 30u);
    EXPECT_EQ(back, 60u);
    classify(80, unusable, back); // 80 scores: position 80 does not exist, all stay out
    EXPECT_EQ(unusable, 80u);
    EXPECT_EQ(back, 0u);
}

TEST(ColorCorrectionMeasurementRules, PanoramaOverlapKeepsAwayFromThePolesButKeepsFourFifths)
{
    const struct {
        double top, bottom, expectedTop, expectedBottom;
    } cases[] = {{70, 88, 70, 84.4}, {-85, -75, -83, -75}, {-20, 50, -20, 50}, {-89, 89, -80, 80}};
    // The range 70..88 is 18 high and has to keep 14.4, so it ends at 84.4 and not at 80; -85..-75
    // keeps 8 and starts at -83. Cutting -89..89 to 80 on both sides leaves 160 of 178, more than
    // four fifths, so there the limit applies in full.
    for (const auto& c : cases) {
        const CDoubleRect r = KeepAwayFromPoles({0, c.top, 10, c.bottom});
        EXPECT_NEAR(r.top, c.expectedTop, 1e-9) << c.top << ".." << c.bottom;
        EXPECT_NEAR(r.bottom, c.expectedBottom, 1e-9) << c.top << ".." << c.bottom;
    }
}

TEST(ColorCorrectionMeasurementRules, LuminanceStaysWithinTheChannelRange)
{
    // Channels are stored blue, green, red, so the 255 in third place is red. Equal channels have
    // to give back their own value, which means that rounding may neither lose a step nor add one.
    const uint8_t white8[] = {255, 255, 255}, red8[] = {0, 0, 255}, grey8[] = {128, 128, 128};
    EXPECT_EQ(Luminance<kPixelRGBA8>(white8), 255u);
    EXPECT_EQ(Luminance<kPixelRGBA8>(red8), 76u);
    EXPECT_EQ(Luminance<kPixelRGBA8>(grey8), 128u);
    const uint16_t white16[] = {65535, 65535, 65535};
    EXPECT_EQ(Luminance<kPixelRGBA16>(white16), 65535u);
}

TEST_F(ColorCorrectionMeasurement, DetectorLeavesOutADisagreeingBlockAndIgnoresAVoidOne)
{
    // 64 x 32 pixels: 4 x 2 blocks, 19 x 23 pixels but for the last column and row. In B, block
    // (1, 0) shows something else and block (2, 1) is void.
    const CPlacedBitmap a = MakeCrop(kPixelRGBA8, 0, 0, 64, 32, 1);
    // Repeats the formula of MakeCrop without an exposure, so outside the two altered blocks the
    // pixels equal those of A and the error is 0.
    auto b = Make(64, 32, kPixelRGBA8);
    PaintBitmap(*b, [](int32_t x, int32_t y) {
        CPixelValues p;
        for (int c = 0; c < 3; ++c) p.colour[size_t(c)] = uint32_t(20 + 170 * Photo(x, y, c));
        p.alpha = 255;
        if (x >= 19 && x < 38 && y < 23) p.colour = {250, 5, 128};
        if (x >= 38 && x < 57 && y >= 23) p.alpha = 0;
        return p;
    });
    const CBlockScanner grid(64, 32);
    ASSERT_EQ(grid.GetBlockWidth(), 19u);
    ASSERT_EQ(grid.GetBlockHeight(), 23u);
    CDissimilarBlockDetector detector(grid, {}, {}, a.GetBitmap()->CreateView(0, 4, 0), b->CreateView(0, 4, 0));
    detector.Detect(1, 1);
    // Blocks are numbered row by row, four to a row, so (1, 0) is index 1 and (2, 1) is index 6.
    // The void block has nothing to compare and is not measured, yet it stays usable, since
    // missing pixels are no disagreement.
    EXPECT_EQ(detector.GetMeasuredBlockCount(), 7u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(detector.IsUsable(i), i != 1) << "block " << i;
    EXPECT_EQ(detector.GetBlock(6).count, 0u);

    CColorDistributionScanner scanner(grid, {}, {}, a.GetBitmap()->CreateView(0, 4, 0), b->CreateView(0, 4, 0));
    // Needs the finished detector to know which blocks to skip. Block 1 takes away 437 pixels and
    // the void block, only 9 rows high, 171, which leaves 2048 - 437 - 171 = 1440.
    scanner.ScanAll(kMeasuredColorCorrectionFlags, &detector);
    EXPECT_EQ(scanner.GetCount(), 64u * 32 - 19 * 23 - 19 * 9);
}

TEST_F(ColorCorrectionMeasurement, MeasuredCorrectionRecoversTheGainAndGammaBetweenTwoCrops)
{
    const struct {
        PixelKind kind;
        CExposure exposure;
        double gammaTolerance, gainTolerance;
    } cases[] = {
        {kPixelRGBA8, {0.9, 1.5}, 0.02, 0.08},
        {kPixelRGBA8, {1.0, 1.3}, 0.02, 0.05},
        {kPixelGrey8, {1.15, 0.8}, 0.02, 0.08},
        {kPixelGrey16, {1.1, 0.4}, 0.03, 0.15},
    };
    // Errors of gamma and gain offset each other, so the gain gets more room: a gamma off by 0.01
    // changes the value 100 by a factor of 1.047 and the value 30000 by 1.109, and the gain takes
    // that up.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " gamma " << c.exposure.gamma);
        CFakeContext ctx;
        ctx.kind = c.kind;
        CFakeImageInfo a(0, 0), b(0, 1);
        a.warped = MakeCrop(c.kind, 0, 0, 200, 100, 1);
        b.warped = MakeCrop(c.kind, 100, 0, 200, 100, 1, c.exposure);
        CSmartPtr<CColorCorrection> outA, outB;
        ASSERT_TRUE(ComputeColorCorrection(ctx, a, b, outA, outB));
        EXPECT_EQ(outA->GetFlags(), kMeasuredColorCorrectionFlags);
        EXPECT_NEAR(outA->GetGamma(), c.exposure.gamma, c.gammaTolerance);
        EXPECT_NEAR(outA->GetGain() / c.exposure.gain, 1, c.gainTolerance);
        // Inverting w = g × v^γ gives v = (1 / g)^(1 / γ) × w^(1 / γ); for gamma 1 and gain 1.3
        // the way back has gain 0.769. The gain is compared with the measured outA, not with the
        // exposure, hence the tight tolerance.
        EXPECT_NEAR(outB->GetGamma(), 1 / c.exposure.gamma, c.gammaTolerance);
        EXPECT_NEAR(outB->GetGain(), std::pow(1 / outA->GetGain(), 1 / outA->GetGamma()), 1e-9);
        // The luminance curve maps A's values onto B's through the middle of the range.
        const uint32_t unit = outA->GetTableSize() / 256;
        // In the 8-bit grey case 0.8 × 150^1.15 is about 254, so 150 still lies just below the
        // clamp. Dividing by unit lets the tolerance of 3 mean 8-bit steps for both depths.
        for (uint32_t v : {60u, 100u, 150u}) {
            const double expected = c.exposure.gain * std::pow(double(v * unit), c.exposure.gamma);
            EXPECT_NEAR(outA->GetCurve(kLuminanceCurve).table[v * unit] / unit, expected / unit, 3) << v;
        }
    }
}

TEST_F(ColorCorrectionMeasurement, TooSmallOrSaturatedOverlapGivesIdentitiesAndFalse)
{
    const struct {
        int32_t overlapWidth, overlapHeight;
        bool saturatedB;
        bool measured;
    } cases[] = {{54, 55, false, false}, {55, 55, false, true}, {100, 100, true, false}};
    // One column of pixels separates the first two cases: 54 x 55 = 2970 pixels are refused, 55 x
    // 55 = 3025 are measured. In the third the photo's lowest value is 28, so a gain of 10 drives
    // all of B to 255 and leaves no curve to fit.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overlapWidth << "x" << c.overlapHeight);
        CFakeContext ctx;
        CFakeImageInfo a(0, 0), b(0, 1);
        a.warped = MakeCrop(kPixelRGBA8, 0, 0, 100, c.overlapHeight, 1);
        b.warped = MakeCrop(kPixelRGBA8, 100 - c.overlapWidth, 0, 100, c.overlapHeight, 1,
                            c.saturatedB ? CExposure{1, 10} : CExposure{});
        CSmartPtr<CColorCorrection> outA, outB;
        EXPECT_EQ(ComputeColorCorrection(ctx, a, b, outA, outB), c.measured);
        // A refusal at this stage still hands out two objects, the identities, unlike the earlier
        // failures that leave the outputs alone.
        ASSERT_TRUE(outA && outB);
        EXPECT_EQ(outA->IsIdentity(), !c.measured);
        EXPECT_EQ(outB->IsIdentity(), !c.measured);
    }
}

TEST_F(ColorCorrectionMeasurement, FailuresBeforeMeasuringLeaveTheOutputsUntouched)
{
    const CPlacedBitmap left = MakeCrop(kPixelRGBA8, 0, 0, 200, 100, 1);
    const CPlacedBitmap right = MakeCrop(kPixelRGBA8, 100, 0, 200, 100, 1);
    const CPlacedBitmap grey = MakeCrop(kPixelGrey8, 100, 0, 200, 100, 1);
    enum EFault { NoBitmap, CancelledAtStart, CancelledAfterWarping, CancelledAfterOverlap, OtherKind, CloneWithoutSource };
    for (EFault fault : {NoBitmap, CancelledAtStart, CancelledAfterWarping, CancelledAfterOverlap, OtherKind,
                         CloneWithoutSource}) {
        SCOPED_TRACE(testing::Message() << "fault " << fault);
        CFakeContext ctx;
        // No image is registered in ctx.infos, so looking up the clone's number finds no source.
        CFakeImageInfo a(0, 0, fault == CloneWithoutSource), b(0, 1);
        a.warped = left;
        b.warped = fault == OtherKind ? grey : right;
        b.hasBitmap = fault != NoBitmap;
        // Questions: 0 after the bitmaps, 1 after warping, then within and after the overlap.
        ctx.terminateAfter = fault == CancelledAtStart ? 0 : fault == CancelledAfterWarping ? 1
                           : fault == CancelledAfterOverlap ? 2 : -1;
        // The same object goes into both outputs; getting its address back shows that neither was
        // replaced, not even by an identity.
        const CSmartPtr<CColorCorrection> before = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kPixelRGBA8);
        CSmartPtr<CColorCorrection> outA = before, outB = before;
        EXPECT_FALSE(ComputeColorCorrection(ctx, a, b, outA, outB));
        EXPECT_EQ(outA.Get(), before.Get());
        EXPECT_EQ(outB.Get(), before.Get());
    }
}

namespace {

// A row of four images around the full turn, 120 degrees wide, their centres 90 degrees apart,
// two pixels per degree; the row lists shifted copies one turn to each side and ends with a
// clone of its first image.
class WrappedRow : public ColorCorrectionMeasurement {
protected:
    void SetUp() override
    {
        ColorCorrectionMeasurement::SetUp();
        context.projectType = 7;
        context.wrapping360 = true;
        context.scale = 2;
        // Image 3 covers 210..330 degrees and image 0 covers -60..60, or 300..420 one turn on, so
        // the two share 300..330, which is 60 pixels. Points are in pixels: 90 degrees are 180 and
        // a full turn is 720.
        for (uint32_t column = 0; column < 4; ++column) {
            // The context keeps plain pointers, so each image has an allocation of its own that
            // does not move when the vector grows.
            auto& info = *images.emplace_back(std::make_unique<CFakeImageInfo>(0, column));
            info.warped = MakeCrop(kPixelRGBA8, 90.0 * column - 60, -20, 240, 80, 2,
                                   column == 0 ? kFirstExposure : CExposure{});
            info.centre = {90.0 * column, 0};
            context.infos.push_back(&info);
            context.points.push_back({false, {180.0 * column, 0}, &info});
            context.points.push_back({true, {180.0 * column - 720, 0}, &info});
            context.points.push_back({true, {180.0 * column + 720, 0}, &info});
        }
        // Has the number of image 0 but no bitmap of its own. It is listed among the points only,
        // so a lookup by number leads to image 0.
        clone = std::make_unique<CFakeImageInfo>(0, 0, true);
        clone->centre = {360, 0};
        context.points.push_back({false, {720, 0}, clone.get()});
    }

    CFakeImageInfo& Image(int column) { return *images[size_t(column)]; }

    static constexpr CExposure kFirstExposure{0.9, 1.4};
    std::vector<std::unique_ptr<CFakeImageInfo>> images;
    std::unique_ptr<CFakeImageInfo> clone;
};

} // namespace

TEST_F(WrappedRow, NeighbourMovesByOneTurnTowardTheImage)
{
    const CDoubleRect rect{0, 0, 10, 10};
    const struct {
        int image;      // 4: the clone
        int neighbour;  // 4: the clone
        double shift;
    } cases[] = {
        {3, 0, 360}, {0, 3, -360}, {1, 0, 0}, {2, 3, 0}, {4, 0, 360}, {3, 4, 0}, {1, 4, -360},
    };
    // Image 3 at 270 degrees and image 0 at 0 are 270 apart; one turn forward puts image 0 at 360,
    // only 90 away. The clone at 360 is already that close to image 3 and stays, but for image 1
    // at 90 it moves back to 0.
    for (const auto& c : cases) {
        CFakeImageInfo& image = c.image == 4 ? *clone : Image(c.image);
        CFakeImageInfo& neighbour = c.neighbour == 4 ? *clone : Image(c.neighbour);
        const CDoubleRect moved = ShiftForWrappedRow(context, image, neighbour, rect).GetBoundingBox();
        EXPECT_EQ(moved.left, c.shift) << c.image << " against " << c.neighbour;
        EXPECT_EQ(moved.top, 0);
    }
    context.wrapping360 = false;
    EXPECT_EQ(ShiftForWrappedRow(context, Image(3), Image(0), rect).GetBoundingBox(), rect);
}

TEST_F(WrappedRow, LastAndFirstImageAreMeasuredAcrossTheTurn)
{
    CDoubleRect overlapA, overlapB;
    ASSERT_TRUE(ComputeOverlapRectangles(context, Image(3), Image(0), Image(3).warped, Image(0).warped, overlapA,
                                         overlapB));
    // 345..375 degrees: pixels 180..240 of the last image and 0..60 of the first.
    EXPECT_EQ(overlapA, (CDoubleRect{180, 0, 240, 80}));
    EXPECT_EQ(overlapB, (CDoubleRect{0, 0, 60, 80}));

    CSmartPtr<CColorCorrection> outA, outB;
    ASSERT_TRUE(ComputeColorCorrection(context, Image(3), Image(0), outA, outB));
    EXPECT_NEAR(outA->GetGamma(), kFirstExposure.gamma, 0.03);
    EXPECT_NEAR(outA->GetGain() / kFirstExposure.gain, 1, 0.1);

    context.wrapping360 = false; // the two no longer meet
    // Both pointers still hold the corrections measured above, so the identity also shows that a
    // refusal overwrites earlier results.
    EXPECT_FALSE(ComputeColorCorrection(context, Image(3), Image(0), outA, outB));
    EXPECT_TRUE(outA->IsIdentity());
}
