// Crop or extend, rescale, resample, change of kind, grey and turns of whole bitmaps.
#include "engine/imagestore/tests/BitmapTesting.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/WholeBitmapPass.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using namespace BitmapTesting;

// Every level-0 pixel of the result equals expected(x, y, out), or is void when it answers false.
int64_t CountMismatches(CMultiResolutionBitmap& bitmap, const std::function<bool(int32_t, int32_t, uint8_t*)>& expected)
{
    const PixelKind kind = bitmap.GetPixelKind();
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    int64_t wrong = 0;
    uint8_t pixel[8];
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* actual = view->GetPixelAddressFast(CIntPoint(x, y));
            if (expected(x, y, pixel)) wrong += std::memcmp(actual, pixel, GetBytesPerPixel(kind)) != 0;
            else wrong += !IsVoidPixel(actual, kind);
        }
    return wrong;
}

class WholeBitmapOperationsTest : public CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        MakeManager(48);
    }
};

TEST_F(WholeBitmapOperationsTest, CropOrExtendMovesPixelsByTheMarginsWithRowZeroOnTheTopSide)
{
    const int32_t w = 700, h = 600; // 2 x 2 tiles of 512
    auto source = Make(w, h, kPixelRGBA8);
    FillLevel0(*source, 5);
    const struct {
        int32_t bottom, top, left, right;
    } cases[] = {{0, 0, 0, 0}, {0, -10, 0, 0}, {5, 5, 5, 5}, {-20, 30, -600, 100}, {0, 0, 0, -699}, {-3, 0, 2, 0}};
    for (const auto& c : cases) {
        CError errors;
        auto result = source->CropOrExtend(c.bottom, c.top, c.left, c.right, 0, errors, nullptr);
        ASSERT_TRUE(result) << errors.GetErrorText();
        ASSERT_EQ(result->GetWidth(), w + c.left + c.right);
        ASSERT_EQ(result->GetHeight(), h + c.top + c.bottom);
        EXPECT_EQ(CountMismatches(*result,
                                  [&](int32_t x, int32_t y, uint8_t* out) {
                                      const int32_t sx = x - c.left, sy = y - c.top;
                                      if (sx < 0 || sy < 0 || sx >= w || sy >= h) return false;
                                      MakePixel(kPixelRGBA8, sx, sy, 5, out);
                                      return true;
                                  }),
                  0)
            << c.bottom << " " << c.top << " " << c.left << " " << c.right;
        EXPECT_EQ(result->GetLastDirection(), source->GetLastDirection());
    }
}

TEST_F(WholeBitmapOperationsTest, CropOrExtendToNothingFails)
{
    auto source = Make(40, 30, kPixelGrey8);
    for (auto margins : {std::array{0, 0, -40, 0}, std::array{-30, 0, 0, 0}, std::array{0, -20, 0, -50}}) {
        CError errors;
        EXPECT_FALSE(source->CropOrExtend(margins[0], margins[1], margins[2], margins[3], 0, errors, nullptr));
        EXPECT_TRUE(errors.GetErrorId() == 10109);
    }
}

TEST_F(WholeBitmapOperationsTest, TurnsRoundTripBitExactInEveryKind)
{
    for (PixelKind kind : kStoredKinds) {
        const CIntPoint tile = CMultiResolutionBitmap::ChooseTileSize(kind, 100000, 100000);
        // Neither side a multiple of the tile, so turned tiles straddle source tiles.
        auto source = Make(tile.x * 3 / 2 + 7, tile.y + 13, kind, CMultiResolutionBitmap::kLevel0Only);
        FillLevel0(*source, 9);
        for (auto [there, back] : {std::pair{90, 270}, std::pair{180, 180}, std::pair{270, -270}, std::pair{-90, 450}}) {
            CError errors;
            auto turned = source->Rotate(there, 0, errors, nullptr);
            ASSERT_TRUE(turned) << errors.GetErrorText();
            auto again = turned->Rotate(back, 0, errors, nullptr);
            ASSERT_TRUE(again);
            EXPECT_EQ(CountWrongPixels(*again, 9), 0) << "kind " << kind << " by " << there << " and " << back;
        }
    }
}

TEST_F(WholeBitmapOperationsTest, TurnsTakeThePixelsTheAngleNames)
{
    const int32_t w = 600, h = 530;
    auto source = Make(w, h, kPixelRGBA8);
    FillLevel0(*source, 2);
    const struct {
        int32_t angle;
        std::function<CIntPoint(int32_t, int32_t)> from; // target (x', y') to source
    } cases[] = {
        {90, [&](int32_t x, int32_t y) { return CIntPoint(y, h - 1 - x); }},
        {-270, [&](int32_t x, int32_t y) { return CIntPoint(y, h - 1 - x); }},
        {180, [&](int32_t x, int32_t y) { return CIntPoint(w - 1 - x, h - 1 - y); }},
        {270, [&](int32_t x, int32_t y) { return CIntPoint(w - 1 - y, x); }},
        {-90, [&](int32_t x, int32_t y) { return CIntPoint(w - 1 - y, x); }},
        {0, [&](int32_t x, int32_t y) { return CIntPoint(x, y); }},
    };
    for (const auto& c : cases) {
        CError errors;
        auto turned = source->Rotate(c.angle, 0, errors, nullptr);
        ASSERT_TRUE(turned);
        EXPECT_EQ(CountMismatches(*turned,
                                  [&](int32_t x, int32_t y, uint8_t* out) {
                                      const CIntPoint s = c.from(x, y);
                                      MakePixel(kPixelRGBA8, s.x, s.y, 2, out);
                                      return true;
                                  }),
                  0)
            << c.angle;
    }
    for (int32_t angle : {45, -450, 1, -361}) {
        CError errors;
        EXPECT_FALSE(source->Rotate(angle, 0, errors, nullptr)) << angle;
        EXPECT_FALSE(errors.HasErrors());
    }
}

TEST_F(WholeBitmapOperationsTest, ATurnRemapsTheTraversalDirectionAndStopsWhenAsked)
{
    auto source = Make(600, 530, kPixelRGBA8);
    source->SetLastDirection(3); // next direction 2
    CError errors;
    auto turned = source->Rotate(90, 0, errors, nullptr);
    ASSERT_TRUE(turned);
    EXPECT_EQ(source->GetLastDirection(), 2);
    EXPECT_EQ(turned->GetLastDirection(), 1); // 2 read at 270

    struct CStopAfter : IProgressNotifier {
        int left = 2;
        bool SetProgress(double) override { return left-- > 0; }
    } stop;
    EXPECT_FALSE(source->Rotate(180, 0, errors, &stop));
    EXPECT_FALSE(errors.HasErrors());
    auto wrongSize = Make(600, 530, kPixelRGBA8);
    EXPECT_FALSE(source->RotateInto(*wrongSize, 90, nullptr));
}

// Band orders visit every tile once, each step to a neighbour, from the direction's first tile.
TEST_F(WholeBitmapOperationsTest, BandsVisitEveryTileOnceStepByStepFromTheDirectionsCorner)
{
    for (CIntPoint size : {CIntPoint(5 * 512, 3 * 512 + 1), CIntPoint(512, 4 * 512), CIntPoint(300, 200)}) {
        auto bitmap = Make(size.x, size.y, kPixelRGBA8, CMultiResolutionBitmap::kLevel0Only);
        const CBitmapLevel& level = bitmap->GetLevel(0);
        for (int32_t direction : {0, 1, 2, 3})
            for (bool byRows : {false, true}) {
                const std::vector<int32_t> order = BitmapInternal::GetTilesInBands(*bitmap, direction, byRows);
                std::vector<int32_t> sorted = order;
                std::sort(sorted.begin(), sorted.end());
                std::vector<int32_t> all(size_t(level.GetTileCount()));
                std::iota(all.begin(), all.end(), level.firstTile);
                EXPECT_EQ(sorted, all) << direction << byRows;
                ASSERT_FALSE(order.empty());
                EXPECT_EQ(order[0], bitmap->GetTraversalOrder(0, direction).GetTile(0)) << direction << byRows;
                for (size_t i = 1; i < order.size(); ++i) {
                    const int32_t a = order[i - 1], b = order[i];
                    const int32_t steps = std::abs(a / level.tilesAcross - b / level.tilesAcross) +
                                          std::abs(a % level.tilesAcross - b % level.tilesAcross);
                    EXPECT_EQ(steps, 1) << direction << byRows << " at " << i;
                }
            }
    }
}

// Ten slots for a source of 5 x 4 tiles whose height is no multiple of the tile: the target is walked
// band by band so that each source tile is read back from the scratch files at most once.
TEST_F(WholeBitmapOperationsTest, TurnsOnATightBudgetReadEachSourceTileOnce)
{
    MakeManager(10);
    const int32_t w = 5 * 512, h = 3 * 512 + 100;
    auto source = Make(w, h, kPixelRGBA8, CMultiResolutionBitmap::kLevel0Only);
    FillLevel0(*source, 4);
    const int32_t sourceTiles = source->GetLevel(0).GetTileCount();
    const std::function<CIntPoint(int32_t, int32_t)> from[] = {
        [&](int32_t x, int32_t y) { return CIntPoint(y, h - 1 - x); },         // 90
        [&](int32_t x, int32_t y) { return CIntPoint(w - 1 - x, h - 1 - y); }, // 180
        [&](int32_t x, int32_t y) { return CIntPoint(w - 1 - y, x); },         // 270
    };
    for (int32_t angle : {90, 180, 270}) {
        for (int32_t direction : {0, 1, 2, 3}) {
            source->SetLastDirection(direction);
            const uint64_t reads = source->GetTileStore().GetTileReads();
            CError errors;
            auto turned = source->Rotate(angle, CMultiResolutionBitmap::kLevel0Only, errors, nullptr);
            ASSERT_TRUE(turned) << errors.GetErrorText();
            EXPECT_LE(source->GetTileStore().GetTileReads() - reads, uint64_t(sourceTiles))
                << angle << " after " << direction;
            if (direction != 3) continue; // the pixels do not depend on the order
            EXPECT_EQ(CountMismatches(*turned,
                                      [&](int32_t x, int32_t y, uint8_t* out) {
                                          const CIntPoint p = from[angle / 90 - 1](x, y);
                                          MakePixel(kPixelRGBA8, p.x, p.y, 4, out);
                                          return true;
                                      }),
                      0)
                << angle << " after " << direction;
        }
    }
}

// Results written whole are not filled with void pixels first, yet beyond their edge they are void
// even in slots that held another picture's pixels.
TEST_F(WholeBitmapOperationsTest, ResultsAreVoidBeyondTheirEdgeWithoutBeingFilledFirst)
{
    MakeManager(12);
    {
        auto used = Make(1100, 1100, kPixelRGBA8);
        FillLevel0(*used, 1);
    }
    auto source = Make(700, 530, kPixelRGBA8);
    FillLevel0(*source, 2);
    CError errors;
    const std::vector<double> columns(333, 3.5), rows(97, 2.25);
    const std::function<CSmartPtr<CMultiResolutionBitmap>()> operations[] = {
        [&] { return source->Rotate(90, 0, errors, nullptr); },
        [&] { return source->Rotate(180, 0, errors, nullptr); },
        [&] { return source->Rescale(CIntPoint(333, 1097), 1, 0, errors, nullptr); },
        [&] { return source->Rescale(CIntPoint(1401, 97), 0, 0, errors, nullptr); },
        [&] { return source->Resample(CIntPoint(333, 97), columns, rows, 0, errors, nullptr); },
        [&] { return source->ConvertPixelKind(kPixelRGBA16, 0, errors, nullptr); },
        [&] { return source->CropOrExtend(0, -3, -5, 0, 0, errors, nullptr); },
        [&] { return source->CropOrExtend(2, 0, 0, 9, 0, errors, nullptr); },
    };
    for (size_t i = 0; i < std::size(operations); ++i) {
        auto result = operations[i]();
        ASSERT_TRUE(result) << i << errors.GetErrorText();
        EXPECT_TRUE(OutsideIsVoid(*result)) << i;
        EXPECT_EQ(result->GetTileStore().GetVoidFills(), i < 6 ? 0u : uint64_t(i == 6 ? 0 : 4)) << i;
    }
}

TEST_F(WholeBitmapOperationsTest, RescaleOfAConstantImageStaysConstant)
{
    auto source = Make(900, 500, kPixelRGBA16);
    const uint16_t colour[4] = {1234, 40000, 65535, 65535};
    FillLevel0(*source, 0);
    {
        auto view = source->CreateView(0, 4, 0);
        for (int32_t y = 0; y < 500; ++y)
            for (int32_t x = 0; x < 900; ++x) {
                CTileNode* node = view->LockTileAt(CIntPoint(x, y));
                std::memcpy(node->GetPixelAddressUnchecked(CIntPoint(x, y)), colour, 8);
                node->MarkDirty();
            }
    }
    CError errors;
    ASSERT_TRUE(source->BuildPyramid(nullptr, errors));
    for (CIntPoint size : {CIntPoint(450, 250), CIntPoint(1531, 77), CIntPoint(2, 2), CIntPoint(300, 900)}) {
        auto result = source->Rescale(size, 1, 0, errors, nullptr);
        ASSERT_TRUE(result);
        EXPECT_EQ(CountMismatches(*result,
                                  [&](int32_t, int32_t, uint8_t* out) {
                                      std::memcpy(out, colour, 8);
                                      return true;
                                  }),
                  0)
            << size.x << "x" << size.y;
    }
}

TEST_F(WholeBitmapOperationsTest, RescaleToALevelSizeCopiesThatLevel)
{
    auto source = Make(1000, 700, kPixelRGBA8);
    FillLevel0(*source, 4, true);
    CError errors;
    ASSERT_TRUE(source->BuildPyramid(nullptr, errors));
    auto same = source->Rescale(CIntPoint(1000, 700), 1, 0, errors, nullptr);
    ASSERT_TRUE(same);
    EXPECT_TRUE(source->IsEqual(*same));

    auto half = source->Rescale(CIntPoint(500, 350), 1, 0, errors, nullptr);
    ASSERT_TRUE(half);
    auto level1 = source->CreateView(1, 4, 0);
    EXPECT_EQ(CountMismatches(*half,
                              [&](int32_t x, int32_t y, uint8_t* out) {
                                  std::memcpy(out, level1->GetPixelAddressFast(CIntPoint(x, y)), 4);
                                  return true;
                              }),
              0);
    EXPECT_EQ(half->GetLastDirection(), source->GetLastDirection());

    auto thin = source->Rescale(CIntPoint(1, 300), 1, 0, errors, nullptr);
    ASSERT_TRUE(thin);
    EXPECT_TRUE(LevelIsVoid(*thin, 0));
}

TEST_F(WholeBitmapOperationsTest, RescaleKeepsTheCornersAndVoidNeverBleeds)
{
    // Left half opaque grey 90, right half void: no resampled pixel mixes in the void's white.
    auto source = Make(800, 300, kPixelGrey8);
    {
        auto view = source->CreateView(0, 4, 0);
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                CTileNode* node = view->LockTileAt(CIntPoint(x, y));
                uint8_t* p = node->GetPixelAddressUnchecked(CIntPoint(x, y));
                p[0] = x < 400 ? 90 : 255;
                p[1] = x < 400 ? 255 : 0;
                node->MarkDirty();
            }
    }
    CError errors;
    for (int32_t mode : {0, 1}) {
        auto result = source->Rescale(CIntPoint(333, 97), mode, 0, errors, nullptr);
        ASSERT_TRUE(result);
        auto view = result->CreateView(0, 4, 0);
        for (int32_t y = 0; y < 97; ++y)
            for (int32_t x = 0; x < 333; ++x) {
                const uint8_t* p = view->GetPixelAddressFast(CIntPoint(x, y));
                if (p[1] != 0) {
                    ASSERT_EQ(p[0], 90) << "mode " << mode << " at " << x << "," << y;
                }
            }
        EXPECT_FALSE(IsVoidPixel(view->GetPixelAddressFast(CIntPoint(0, 96)), kPixelGrey8));
        EXPECT_TRUE(IsVoidPixel(view->GetPixelAddressFast(CIntPoint(332, 0)), kPixelGrey8));
    }
}

TEST_F(WholeBitmapOperationsTest, ResampleAtWholePositionsCopiesAndRefusesTablesOfTheWrongLength)
{
    auto source = Make(600, 40, kPixelGrey16);
    FillLevel0(*source, 6);
    std::vector<double> columns(300), rows(40);
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = double(2 * i);
    for (size_t j = 0; j < rows.size(); ++j) rows[j] = double(j);
    CError errors;
    auto result = source->Resample(CIntPoint(300, 40), columns, rows, 0, errors, nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(CountMismatches(*result,
                              [&](int32_t x, int32_t y, uint8_t* out) {
                                  MakePixel(kPixelGrey16, 2 * x, y, 6, out);
                                  return true;
                              }),
              0);
    EXPECT_FALSE(source->Resample(CIntPoint(301, 40), columns, rows, 0, errors, nullptr));
    EXPECT_TRUE(errors.GetErrorId() == 10109);
}

TEST_F(WholeBitmapOperationsTest, ChangeOfKindRoundTripsAndKeepsHighBytes)
{
    auto grey = Make(800, 90, kPixelGrey8);
    FillLevel0(*grey, 8);
    CError errors;
    auto wide = grey->ConvertPixelKind(kPixelRGBA16, 0, errors, nullptr);
    ASSERT_TRUE(wide);
    auto back = wide->ConvertPixelKind(kPixelGrey8, 0, errors, nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(grey->IsEqual(*back));

    auto colour = Make(400, 370, kPixelRGBA16);
    FillLevel0(*colour, 1);
    auto narrow = colour->ConvertPixelKind(kPixelRGBA8, 0, errors, nullptr);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(CountMismatches(*narrow,
                              [&](int32_t x, int32_t y, uint8_t* out) {
                                  uint16_t wideChannels[4];
                                  MakePixel(kPixelRGBA16, x, y, 1, reinterpret_cast<uint8_t*>(wideChannels));
                                  for (int c = 0; c < 4; ++c) out[c] = uint8_t(wideChannels[c] >> 8);
                                  return true;
                              }),
              0);
}

TEST_F(WholeBitmapOperationsTest, MakeGreyTurnsColourGreyAndLeavesGreyKindsAlone)
{
    auto colour = Make(600, 50, kPixelRGBA8);
    FillLevel0(*colour, 3, true);
    colour->MakeGrey(nullptr);
    EXPECT_EQ(CountMismatches(*colour,
                              [&](int32_t x, int32_t y, uint8_t* out) {
                                  uint8_t original[4], grey[2];
                                  MakePixel(kPixelRGBA8, x, y, 3, original);
                                  GetPixelConverter(kPixelRGBA8, kPixelGrey8)(original, grey);
                                  out[0] = out[1] = out[2] = grey[0];
                                  out[3] = original[3];
                                  return true;
                              }),
              0);
    auto grey = Make(600, 50, kPixelGrey8);
    FillLevel0(*grey, 3);
    grey->MakeGrey(nullptr);
    EXPECT_EQ(CountWrongPixels(*grey, 3), 0);
}

} // namespace
