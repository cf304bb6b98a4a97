// The transfer of a warped image into a placed target: the compositing rule per pixel kind, the
// place of the source on the target's pixel grid, and the growth of the target.
#include "BlendTesting.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/render/TransferWarpedImageByTile.h"

#include <gtest/gtest.h>

namespace Vantor {
namespace {

using namespace ::BlendTesting;

CSmartPtr<CMultiResolutionBitmap> MakeBitmap(int32_t width, int32_t height, PixelKind kind)
{
    CError errors;
    return CMultiResolutionBitmap::Create({width, height}, kind, CMultiResolutionBitmap::kLevel0Only, nullptr, errors);
}

void SetPixel(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y, uint32_t value, uint32_t alpha)
{
    const PixelKind kind = bitmap.GetPixelKind();
    auto view = bitmap.CreateView(0, 1, 0);
    CTileNode* node = view->LockTileAt({x, y});
    uint8_t* pixel = node->GetPixelAddressUnchecked({x, y});
    for (int32_t c = 0; c < AlphaChannel(kind); ++c) SetChannel(pixel, kind, c, value);
    SetChannel(pixel, kind, AlphaChannel(kind), alpha);
    node->MarkDirty();
}

std::pair<uint32_t, uint32_t> GetPixel(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    const PixelKind kind = bitmap.GetPixelKind();
    auto view = bitmap.CreateView(0, 1, 0);
    const uint8_t* pixel = view->GetPixelAddress({x, y});
    return {GetChannel(pixel, kind, 0), GetChannel(pixel, kind, AlphaChannel(kind))};
}

// One source pixel laid over one target pixel, on the 8-bit scale (16-bit kinds take value x 257,
// alpha x 257, except alpha 1, which stays 1, and the half alpha, which is 128 x 256 there).
TEST(TransferWarpedImageByTile, EachKindCompositesBySourceAndTargetAlpha)
{
    ProjectTesting::CTestTileMemory memory;
    struct Case {
        const char* what;
        uint32_t targetValue, targetAlpha, sourceValue, sourceAlpha, value, alpha;
    };
    const Case cases[] = {
        {"opaque source replaces", 10, 255, 200, 255, 200, 255},
        {"alpha 1 leaves the target", 10, 255, 200, 1, 10, 255},
        {"half alpha mixes and stays opaque", 0, 255, 200, 128, 100, 255},
        {"partial source on void arrives opaque", 255, 0, 90, 60, 90, 255},
        {"void source on void stays void", 255, 0, 90, 0, 255, 0},
        {"void source leaves a covered target", 10, 255, 90, 0, 10, 255},
    };
    for (PixelKind kind : {kPixelGrey8, kPixelRGBA8, kPixelGrey16, kPixelRGBA16}) {
        const bool wide = IsWide(kind);
        const auto scaled = [&](uint32_t v) { return wide ? v * 257 : v; };
        const auto scaledAlpha = [&](uint32_t a) { return a <= 1 ? a : wide && a == 128 ? 32768 : scaled(a); };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", kind " << kind);
            auto target = MakeBitmap(1, 1, kind);
            auto source = MakeBitmap(1, 1, kind);
            SetPixel(*target, 0, 0, scaled(c.targetValue), scaled(c.targetAlpha));
            SetPixel(*source, 0, 0, scaled(c.sourceValue), scaledAlpha(c.sourceAlpha));
            CPlacedBitmap placed(CQuadrilateral::FromRect(0, 0, 1, 1), target.Get(), 1);
            CTransferWarpedImageByTile transfer;
            CError errors;
            ASSERT_TRUE(transfer.Setup(errors, placed, {0, 0, 1, 1}));
            auto view = source->CreateView(0, 1, 0);
            ASSERT_TRUE(transfer.TransferAllTiles(*view, nullptr));
            EXPECT_EQ(placed.GetBitmap(), target.Get());
            const uint32_t expectedValue = wide && c.sourceAlpha == 128 ? 25700 : scaled(c.value);
            EXPECT_EQ(GetPixel(*target, 0, 0), std::make_pair(expectedValue, scaled(c.alpha)));
        }
    }
}

// A target of 10 x 10 pixels over (0, 0)..(5, 5) at 2 pixels a unit; a 2 x 2 source.
TEST(TransferWarpedImageByTile, EachEdgeLandsOnTheNearestPixelAndTheTargetGrowsOnlyForAWholePixelBeyondIt)
{
    ProjectTesting::CTestTileMemory memory;
    struct Case {
        const char* what;
        CDoubleRect source;
        CDoubleRect box;     // the target's quadrilateral afterwards
        int32_t width, height;
        int32_t x0, y0;      // where the source's first pixel lands
        int32_t covered;     // source pixels inside the target
    };
    const Case cases[] = {
        {"inside", {1, 1, 2, 2}, {0, 0, 5, 5}, 10, 10, 2, 2, 4},
        // Each edge goes to the nearest whole pixel, whether or not the others lie on one.
        {"a quarter pixel beyond the right", {4.125, 1.1, 5.125, 2.1}, {0, 0, 5, 5}, 10, 10, 8, 2, 4},
        {"a quarter pixel beyond, aligned rows", {4.125, 1, 5.125, 2}, {0, 0, 5, 5}, 10, 10, 8, 2, 4},
        // A rectangle on the target's grid but for rounding noise stays on its own pixels.
        {"a hair past whole pixels", {1 + 1e-12, 1 + 1e-12, 2 + 1e-12, 2 + 1e-12}, {0, 0, 5, 5}, 10, 10, 2, 2, 4},
        {"a hair short of whole pixels", {1 - 1e-12, 1 - 1e-12, 2 - 1e-12, 2 - 1e-12}, {0, 0, 5, 5}, 10, 10, 2, 2, 4},
        {"a whole pixel beyond the right", {4.5, 1, 5.5, 2}, {0, 0, 5.5, 5}, 11, 10, 9, 2, 4},
        {"a whole pixel above the top", {1, -0.5, 2, 0.5}, {0, -0.5, 5, 5}, 10, 11, 2, 0, 4},
        {"two pixels left of it", {-1, 1, 0, 2}, {-1, 0, 5, 5}, 12, 10, 0, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = MakeBitmap(10, 10, kPixelRGBA8);
        auto source = MakeBitmap(2, 2, kPixelRGBA8);
        FillOpaque(*source, 200);
        CPlacedBitmap placed(CQuadrilateral::FromRect(0, 0, 5, 5), target.Get(), 2);
        CTransferWarpedImageByTile transfer;
        CError errors;
        ASSERT_TRUE(transfer.Setup(errors, placed, c.source));
        auto view = source->CreateView(0, 1, 0);
        ASSERT_TRUE(transfer.TransferAllTiles(*view, nullptr));
        CMultiResolutionBitmap& grown = *placed.GetBitmap();
        EXPECT_EQ(grown.GetWidth(), c.width);
        EXPECT_EQ(grown.GetHeight(), c.height);
        EXPECT_EQ(placed.GetQuadrilateral().GetBoundingBox(), c.box);
        EXPECT_EQ(transfer.GetX0(), c.x0);
        EXPECT_EQ(transfer.GetY0(), c.y0);
        int32_t covered = 0;
        for (int32_t y = 0; y < grown.GetHeight(); ++y)
            for (int32_t x = 0; x < grown.GetWidth(); ++x) {
                const auto [value, alpha] = GetPixel(grown, x, y);
                const bool inside = x >= c.x0 && x < c.x0 + 2 && y >= c.y0 && y < c.y0 + 2;
                if (inside) ++covered;
                EXPECT_EQ(alpha, inside ? 255u : 0u) << x << "," << y;
            }
        EXPECT_EQ(covered, c.covered);
        EXPECT_FALSE(errors.HasErrors());
    }
}

TEST(TransferWarpedImageByTile, ATargetWithoutBitmapIsRefused)
{
    CPlacedBitmap placed;
    CTransferWarpedImageByTile transfer;
    CError errors;
    EXPECT_FALSE(transfer.Setup(errors, placed, {0, 0, 1, 1}));
    EXPECT_TRUE(errors.HasErrors());
}

} // namespace
} // namespace Vantor
