/*
 * Warps small synthetic bitmaps onto planes and spheres and checks the resulting pixels. Each test
 * builds a project and a warp, gives the warp the image position and source size (and a scale
 * where it matters), and then calls WarpBitmap, which fills a placed bitmap with pixels,
 * quadrilateral and stored scale. Sources have pixel values that can be computed from their
 * coordinates, so an output pixel tells which source point it came from. In grey pixels the second
 * byte is the coverage: 255 where the picture is, 0 where nothing was drawn. Stopping and missing
 * converters are covered at the end.
 */
#include "WarpTestSupport.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/PlacedBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vantor;
using namespace WarpTesting;

namespace {

constexpr int32_t kSquare = 32;
constexpr uint8_t kDark = 40;
constexpr uint8_t kLight = 220;

// Light where the column and row numbers of the square add up to an odd number: (40, 10) is in
// square (1, 0) and gives 220, (40, 40) is in (1, 1) and gives 40. Taking the floor keeps the
// pattern regular below zero, where a cast would make the squares around 0 twice as wide.
uint8_t CheckerValue(double x, double y)
{
    return ((int32_t(std::floor(x / kSquare)) + int32_t(std::floor(y / kSquare))) & 1) ? kLight : kDark;
}

CSmartPtr<CMultiResolutionBitmap> Checkerboard(int32_t width, int32_t height)
{
    return MakeBitmap(width, height, kPixelGrey8, [](int32_t x, int32_t y, uint8_t* p) { SetGrey(p, CheckerValue(x, y)); });
}

// Reads output pixels of a warped placed bitmap; null address outside it.
class COutputReader {
public:
    // The placed bitmap must hold a bitmap here, so tests check the result of WarpBitmap first.
    explicit COutputReader(const CPlacedBitmap& placed)
        : m_origin(placed.GetQuadrilateral().topLeft), m_scale(placed.GetStoredScale()),
          m_view(placed.GetBitmap()->CreateView(0, 4, 0))
    {
    }
    // The pixel that holds the output point (output units).
    const uint8_t* At(const CDoublePoint& output)
    {
        // Output units become pixels by taking off the top left corner and scaling: with origin 10
        // and scale 0.5, output 15 is 2.5 and so pixel 2. Floor turns a point just left of the
        // origin into -1, outside the bitmap, where a cast would give 0.
        return m_view->GetPixelAddress(CIntPoint(int32_t(std::floor((output.x - m_origin.x) * m_scale)),
                                                 int32_t(std::floor((output.y - m_origin.y) * m_scale))));
    }
    // Takes pixel coordinates of the output bitmap itself, without origin or scale.
    const uint8_t* Pixel(int32_t x, int32_t y) { return m_view->GetPixelAddress(CIntPoint(x, y)); }

private:
    CDoublePoint m_origin;
    double m_scale;
    CSmartPtr<CMultiResolutionBitmapView> m_view;
};

// One warp to try. The planar output places the image by corners and the other outputs by centre
// and roll; the fields that do not apply are left empty.
struct SCheckerCase {
    const char* name;
    int32_t output;
    SLensSetup lens;
    CDoublePoint centre; // spherical
    double roll;
    CQuadrilateral corners; // planar
};

class WarpBitmapTest : public ::testing::Test {
protected:
    // Each test gets a new fixture and so its own tile memory. The bitmaps are locals of the test
    // body and are gone before this member puts the old manager back.
    ProjectTesting::CTestTileMemory memory;
};

// Around every inner corner of a 256 x 192 checkerboard, each of the four squares is found in the
// output pixel where MapForward puts a point of it: the corners land where the projection says.
TEST_F(WarpBitmapTest, AWarpedCheckerboardsCornersLandWhereTheWarpMapsThem)
{
    const SCheckerCase cases[] = {
        {"equirectangular, rectilinear lens", kOutputEquirectangular, {ELensType::Rectilinear, 70, 256, -15}, {30, 20}, 8, {}},
        {"equirectangular, fisheye", kOutputEquirectangular, {ELensType::FullFrameFisheye, 140, 256}, {-120, -10}, -5, {}},
        {"vertical equirectangular", kOutputVertical, {ELensType::Rectilinear, 50, 256}, {0, 0}, 0, {}},
        {"plane without distortion", kOutputPlanar, {}, {}, 0, TurnedRect(40, -10, 300, 220, 25)},
        {"plane with distortion", kOutputPlanar, {ELensType::Rectilinear, 60, 256, 25, 0, 3, -2}, {}, 0,
         TurnedRect(0, 0, 256, 192, -12)},
        {"fisheye to plane", kOutputPlanar, {ELensType::FullFrameFisheye, 120, 256}, {}, 0, TurnedRect(5, 5, 400, 250, 15)},
    };
    const auto source = Checkerboard(256, 192);
    ASSERT_TRUE(source);
    for (const SCheckerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(c.output, c.lens);
        CError errors;
        const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
        // The warp is given a plain pointer below, so this variable has to stay alive until the
        // warping is done.
        auto position = c.output == kOutputPlanar ? PlanePosition(c.corners)
                                                  : SpherePosition(c.centre.x, c.centre.y, c.centre.y, c.roll);
        warp->SetImagePosition(position.get());
        warp->SetSourceSize(256, 192);
        warp->SetScale(1.0);
        CPlacedBitmap placed;
        ASSERT_TRUE(warp->WarpBitmap(nullptr, *source, placed, "checkerboard", 0, nullptr, kPixelGrey8))
            << errors.GetErrorText();
        ASSERT_TRUE(placed.GetBitmap());
        EXPECT_EQ(placed.GetStoredScale(), warp->GetScale());

        COutputReader reader(placed);
        int32_t checked = 0;
        for (int32_t i = 1; i < 8; ++i) {
            for (int32_t j = 1; j < 6; ++j) {
                // Five pixels from the corner stays well inside a 32-pixel square, so small shifts
                // and interpolation do not mix two squares. Around the corner (32, 32) the points
                // are (27, 27), (37, 27), (27, 37) and (37, 37): dark, light, light, dark.
                for (const CDoublePoint d : {CDoublePoint{-5, -5}, CDoublePoint{5, -5}, CDoublePoint{-5, 5}, CDoublePoint{5, 5}}) {
                    const CDoublePoint p{i * kSquare + d.x, j * kSquare + d.y};
                    CDoublePoint o;
                    // A point that the warp cannot map has no output pixel to compare; the count
                    // below limits how many may drop out.
                    if (!warp->MapForward(p, o)) continue;
                    const uint8_t* pixel = reader.At(o);
                    ASSERT_NE(pixel, nullptr) << p.x << "," << p.y << " -> " << o.x << "," << o.y;
                    EXPECT_EQ(pixel[1], 255) << p.x << "," << p.y;
                    EXPECT_EQ(pixel[0], CheckerValue(p.x, p.y)) << p.x << "," << p.y;
                    ++checked;
                }
            }
        }
        // There are 7 x 5 inner corners with 4 points each, 140 in all.
        EXPECT_GE(checked, 100);
    }
}

TEST_F(WarpBitmapTest, TheOutputIsTheBoundsSnappedToWholeOutputPixels)
{
    auto project = MakeProject(kOutputPlanar, {});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = PlanePosition(CQuadrilateral::FromRect(10.2, 5.7, 110.6, 80.1));
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(64, 48);
    const auto source = Checkerboard(64, 48);
    CPlacedBitmap placed;
    ASSERT_TRUE(warp->WarpBitmap(nullptr, *source, placed, "", 0, nullptr, kPixelGrey8));
    // The sides go to the nearest whole unit: 10.2 to 10 and 110.6 to 111 give a width of 101, and
    // 5.7 to 6 and 80.1 to 80 give a height of 74.
    EXPECT_EQ(placed.GetBitmap()->GetWidth(), 101);
    EXPECT_EQ(placed.GetBitmap()->GetHeight(), 74);
    EXPECT_EQ(placed.GetQuadrilateral(), CQuadrilateral::FromRect(10, 6, 111, 80));
    EXPECT_EQ(placed.GetStoredScale(), 1.0);
}

// An 8 x 8 grey source whose pixel (x, y) holds 1 + x + 10 y, placed so that output pixels fall on
// chosen source coordinates.
TEST_F(WarpBitmapTest, SourcePointsAtTheEdgesAreSampledOrSkipped)
{
    // The largest value is 1 + 7 + 70 = 78, so it fits a byte, and no pixel holds 0.
    const auto source = MakeBitmap(8, 8, kPixelGrey8, [](int32_t x, int32_t y, uint8_t* p) { SetGrey(p, uint8_t(1 + x + 10 * y)); });
    // The output starts at a whole unit, so a left edge at 0.005 makes output column 0 read source
    // x = -0.005, which still counts as 0, while -0.02 is outside. With the edge at -0.4, output
    // column 7 reads x = 7.4 and must give source column 7: 1 + 7 + 30 = 38.
    struct {
        const char* name;
        CQuadrilateral corners;
        CIntPoint output;  // pixel read
        int32_t expected;  // value, or -1 for void
    } const cases[] = {
        {"-0.005 is sampled at 0", CQuadrilateral::FromRect(0.005, 0, 8.005, 8), {0, 3}, 1 + 30},
        {"-0.02 is skipped", CQuadrilateral::FromRect(0.02, 0, 8.02, 8), {0, 3}, -1},
        {"the last column is sampled", CQuadrilateral::FromRect(-0.4, 0, 7.6, 8), {7, 3}, 1 + 7 + 30},
        {"a point at the level height is skipped", {{0, 0}, {8, 0}, {0, 9}, {8, 8}}, {2, 8}, -1},
        {"the row above it is sampled", {{0, 0}, {8, 0}, {0, 9}, {8, 8}}, {2, 7}, 1 + 2 + 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(kOutputPlanar, {});
        CError errors;
        const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
        auto position = PlanePosition(c.corners);
        warp->SetImagePosition(position.get());
        warp->SetSourceSize(8, 8);
        CPlacedBitmap placed;
        ASSERT_TRUE(warp->WarpBitmap(nullptr, *source, placed, "", 0, nullptr, kPixelGrey8));
        COutputReader reader(placed);
        const uint8_t* pixel = reader.Pixel(c.output.x, c.output.y);
        ASSERT_NE(pixel, nullptr);
        // For a skipped pixel the coverage alone is checked, not the value.
        if (c.expected < 0) {
            EXPECT_EQ(pixel[1], 0);
        } else {
            EXPECT_EQ(pixel[1], 255);
            EXPECT_EQ(pixel[0], c.expected);
        }
    }
}

// At half scale the warp reads pyramid level 1: with the source at that level's size, output pixels
// are its pixels. Level 0 alternates between columns and rows, so its pixels differ from level 1's.
TEST_F(WarpBitmapTest, AHalfScaleWarpReadsTheHalfSizeLevel)
{
    CError errors;
    auto source = CMultiResolutionBitmap::Create(CIntPoint(2048, 2048), kPixelGrey8, 0, nullptr, errors);
    ASSERT_TRUE(source);
    {
        // This block ends the access to the last tile before the pyramid is built from the pixels.
        CTileAccess tile;
        for (CTileTraversalOrder order = source->GetTraversalOrder(0, 0); !order.IsAtEnd(); order.Next()) {
            source->LockTile(order.GetTile(), tile, true);
            // Odd columns add 200 and odd rows 50, and stripes 64 pixels wide add 0 to 2, so the
            // largest value is 252. A 2 x 2 block averages 125 plus its stripe, far from the 0 to
            // 2 of its top left pixel.
            for (int32_t y = tile.top; y < tile.bottom; ++y)
                for (int32_t x = tile.left; x < tile.right; ++x)
                    SetGrey(tile.GetPixelAddressUnchecked(CIntPoint(x, y)), uint8_t((x % 2) * 200 + (y % 2) * 50 + (x / 64) % 3));
            tile.MarkDirty();
        }
    }
    source->ClearPropagatedMarks();
    ASSERT_TRUE(source->BuildPyramid(nullptr, errors));
    auto project = MakeProject(kOutputPlanar, {});
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    // Corners in full-size units, source size at the scale.
    auto position = PlanePosition(CQuadrilateral::FromRect(0, 0, 2048, 2048));
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(1024, 1024);
    warp->SetScale(0.5);
    CPlacedBitmap placed;
    ASSERT_TRUE(warp->WarpBitmap(nullptr, *source, placed, "", 0, nullptr, kPixelGrey8));
    ASSERT_EQ(placed.GetBitmap()->GetWidth(), 1024);
    EXPECT_EQ(placed.GetStoredScale(), 0.5);
    auto level1 = source->CreateView(1, 4, 0);
    ASSERT_TRUE(level1);
    COutputReader reader(placed);
    // Includes the first and the last pixel of the level.
    for (const CIntPoint p : {CIntPoint(0, 0), CIntPoint(17, 900), CIntPoint(1023, 1023), CIntPoint(700, 3)}) {
        // Pixel (x, y) of level 1 begins at (2x, 2y) in level 0. Were the two equal here, the next
        // check could not tell which level the warp had read.
        EXPECT_NE(level1->GetPixelAddress(p)[0], source->CreateView(0, 1, 0)->GetPixelAddress(CIntPoint(p.x * 2, p.y * 2))[0]);
        EXPECT_EQ(reader.Pixel(p.x, p.y)[0], level1->GetPixelAddress(p)[0]) << p.x << "," << p.y;
    }
}

TEST_F(WarpBitmapTest, BicubicSamplesArriveInTheOutputKind)
{
    // With one colour everywhere, interpolation cannot change the values, so any difference comes
    // from the conversion to 16 bits.
    const auto source = MakeBitmap(200, 150, kPixelRGBA8, [](int32_t, int32_t, uint8_t* p) {
        p[0] = 10;
        p[1] = 20;
        p[2] = 30;
        p[3] = 255;
    });
    auto project = MakeProject(kOutputEquirectangular, {ELensType::Rectilinear, 60, 200});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = SpherePosition(0, 0, 0, 10);
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(200, 150);
    CPlacedBitmap placed;
    ASSERT_TRUE(warp->WarpBitmap(nullptr, *source, placed, "", kWarpSamplingBicubic, nullptr, kPixelRGBA16));
    ASSERT_EQ(placed.GetBitmap()->GetPixelKind(), kPixelRGBA16);
    COutputReader reader(placed);
    int32_t opaque = 0;
    for (int32_t y = 0; y < placed.GetBitmap()->GetHeight(); ++y)
        for (int32_t x = 0; x < placed.GetBitmap()->GetWidth(); ++x) {
            const auto* pixel = reinterpret_cast<const uint16_t*>(reader.Pixel(x, y));
            // Pixels without coverage are left out; partly covered ones must still carry the full
            // colour.
            if (pixel[3] == 0) continue;
            ++opaque;
            // Multiplying by 257 takes 8 bits to 16 so that 255 becomes 65535; here 10 becomes
            // 2570.
            ASSERT_EQ(pixel[0], 10 * 257);
            ASSERT_EQ(pixel[1], 20 * 257);
            ASSERT_EQ(pixel[2], 30 * 257);
        }
    // The source has 30000 pixels, and at least 24000 must be matched in the output, so an almost
    // empty result fails.
    EXPECT_GT(opaque, 200 * 150 * 8 / 10);
}

// Asks for a stop at the given call: with 5, four calls answer true and the fifth false. A count
// of 1 or less stops at the first call.
class CStopAfter final : public IProgressNotifier {
public:
    explicit CStopAfter(int32_t calls) : m_left(calls) {}
    bool SetProgress(double fraction) override
    {
        // Stored before the answer, so the call that asks for the stop is in the list too.
        fractions.push_back(fraction);
        return --m_left > 0;
    }
    std::vector<double> fractions;

private:
    int32_t m_left;
};

TEST_F(WarpBitmapTest, AStopFromTheNotifierFailsWithoutMessageAndLeavesThePlacedBitmapEmpty)
{
    const auto source = Checkerboard(256, 192);
    auto project = MakeProject(kOutputEquirectangular, {ELensType::Rectilinear, 60, 256});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = SpherePosition(0, 0, 0, 0);
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(256, 192);
    // Starts out filled, with a quadrilateral, a bitmap and a scale of 7, so that the checks at
    // the end show it was really emptied.
    CPlacedBitmap placed(CQuadrilateral::FromRect(1, 2, 3, 4), source.Get(), 7);
    CStopAfter stop(5);
    EXPECT_FALSE(warp->WarpBitmap(nullptr, *source, placed, "", 0, &stop, kPixelGrey8));
    // Exactly five: once told to stop, the warp must not report progress again.
    EXPECT_EQ(stop.fractions.size(), 5u);
    EXPECT_EQ(stop.fractions.front(), 0.0);
    // A stop is told by the false result alone, so a caller can tell it from a failure.
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_EQ(placed.GetBitmap(), nullptr);
    EXPECT_EQ(placed.GetStoredScale(), 0.0);
    EXPECT_EQ(placed.GetQuadrilateral(), CQuadrilateral{});
}

TEST_F(WarpBitmapTest, KindsWithoutAConverterFailWithAMessage)
{
    const auto source = Checkerboard(64, 48);
    auto project = MakeProject(kOutputPlanar, {});
    // WarpBitmap itself takes no error object. Its message arrives in the one given to CreateWarp,
    // which is declared first and so outlives the warp.
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = PlanePosition(CQuadrilateral::FromRect(0, 0, 64, 48));
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(64, 48);
    CPlacedBitmap placed;
    // Grey samples in floats have no converter into colour.
    EXPECT_FALSE(warp->WarpBitmap(nullptr, *source, placed, "", kWarpSamplingBicubic, nullptr, kPixelRGBA8));
    EXPECT_EQ(errors.GetErrorId(), 10173); // unexpected, with what went wrong
    EXPECT_EQ(placed.GetBitmap(), nullptr);
}

} // namespace
