/*
 * Checks a bitmap placed on a page by four corners and an optional scale. A stored scale of 0
 * means that none was set: GetScale then derives one from the bitmap and the corners, while
 * MakeRelativePoint works unscaled and equality compares the stored numbers. Placements hold
 * counted references, so copies share one bitmap, and the fixture supplies real bitmaps where
 * width, contents or reference count matter.
 */
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/imagestore/tests/BitmapTesting.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(PlacedBitmap, MakeRelativePointSubtractsTheBoxOriginAndAppliesTheStoredScale)
{
    // A turned placement: the box's left comes from the left corners, its top from all four.
    const CQuadrilateral placement{{12, 24}, {40, 20}, {10, 50}, {38, 52}};
    // The box starts at (10, 20): left is the smaller of 12 and 10, top the smallest y. The point
    // (15, 25) is therefore (5, 5) inside it, multiplied by the stored scale, except that 0 leaves
    // it as it is.
    struct {
        double scale;
        CDoublePoint expected;
    } cases[] = {
        {2, {10, 10}},
        {0, {5, 5}},
        {0.5, {2.5, 2.5}},
    };
    for (const auto& c : cases) {
        CPlacedBitmap placed;
        placed.SetQuadrilateral(placement);
        placed.SetScale(c.scale);
        const CDoublePoint p = placed.MakeRelativePoint({15, 25});
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << "scale " << c.scale;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << "scale " << c.scale;
    }
}

TEST(PlacedBitmap, StartsAndResetsToZeroCornersAndScale)
{
    CPlacedBitmap placed;
    EXPECT_EQ(placed.GetQuadrilateral(), CQuadrilateral{});
    EXPECT_EQ(placed.GetStoredScale(), 0);

    placed.SetQuadrilateral(CQuadrilateral::FromRect(1, 2, 3, 4));
    placed.SetScale(2.5);
    // Taken before Reset, to show that resetting the original does not reach into a copy.
    const CPlacedBitmap copy = placed;
    placed.Reset();
    EXPECT_EQ(placed.GetQuadrilateral(), CQuadrilateral{});
    EXPECT_EQ(placed.GetStoredScale(), 0);
    EXPECT_EQ(copy.GetQuadrilateral(), CQuadrilateral::FromRect(1, 2, 3, 4));
    EXPECT_EQ(copy.GetStoredScale(), 2.5);
}

namespace {

// Placed bitmaps on bitmaps of a tile memory manager of the test's own.
class PlacedBitmapOnBitmaps : public BitmapTesting::CBitmapTest {};

} // namespace

TEST_F(PlacedBitmapOnBitmaps, ScaleIsStoredOrDerivedFromTheBitmapWidth)
{
    const auto bitmap = Make(2000, 10, kPixelGrey8);
    const CQuadrilateral rect = CQuadrilateral::FromRect(0, 0, 100, 50);
    const CQuadrilateral skewed{{0, 0}, {100, 0}, {0, 50}, {110, 50}};
    const CQuadrilateral degenerate{{5, 0}, {5, 0}, {5, 50}, {5, 50}};
    // The derived scale is the bitmap width over the mean of the top and bottom edge lengths: 2000
    // / 100 = 20, and 2000 / ((100 + 110) / 2) for the skewed one. Without a bitmap, or with edges
    // of length 0, it is 0 instead of a division by zero. A stored scale wins in both situations.
    const struct {
        CQuadrilateral quad;
        CMultiResolutionBitmap* bitmap;
        double stored, expected;
    } cases[] = {
        {rect, bitmap, 0, 20},
        {skewed, bitmap, 0, 2000.0 / 105},
        {rect, nullptr, 0, 0},
        {degenerate, bitmap, 0, 0},
        {rect, bitmap, 2.5, 2.5},
        {degenerate, nullptr, 2.5, 2.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CPlacedBitmap(c.quad, c.bitmap, c.stored).GetScale(), c.expected);
}

TEST_F(PlacedBitmapOnBitmaps, CopiesShareTheBitmapAndSettingItAgainKeepsTheCount)
{
    const auto bitmap = Make(64, 64, kPixelRGBA8);
    CPlacedBitmap placed(CQuadrilateral::FromRect(0, 0, 1, 1), bitmap, 0);
    // One reference belongs to the local handle and one to the placement.
    EXPECT_EQ(bitmap->GetRefCount(), 2);
    {
        const CPlacedBitmap copy = placed;
        EXPECT_EQ(copy.GetBitmap(), bitmap.Get());
        EXPECT_EQ(bitmap->GetRefCount(), 3);
    }
    // Setting the bitmap already held must neither leak a reference nor drop one.
    placed.SetBitmap(bitmap);
    EXPECT_EQ(bitmap->GetRefCount(), 2);
    placed.SetBitmap(nullptr);
    EXPECT_EQ(bitmap->GetRefCount(), 1);
}

TEST_F(PlacedBitmapOnBitmaps, EqualityComparesCornersStoredScaleAndContents)
{
    const auto a = Make(40, 30, kPixelRGBA8), b = Make(40, 30, kPixelRGBA8), c = Make(40, 30, kPixelRGBA8);
    BitmapTesting::FillLevel0(*a, 1);
    BitmapTesting::FillLevel0(*b, 1);
    BitmapTesting::FillLevel0(*c, 2);
    const CQuadrilateral q = CQuadrilateral::FromRect(0, 0, 10, 10);
    // The two shifts bracket the tolerance on corners: 1e-9 still counts as equal and 1e-7 does
    // not.
    CQuadrilateral nearly = q, off = q;
    nearly.topLeft.x += 1e-9;
    off.topLeft.x += 1e-7;

    EXPECT_TRUE(CPlacedBitmap(q, a, 0) == CPlacedBitmap(nearly, a, 0));
    EXPECT_FALSE(CPlacedBitmap(q, a, 0) == CPlacedBitmap(off, a, 0));
    EXPECT_TRUE(CPlacedBitmap(q, a, 0) == CPlacedBitmap(q, b, 0)); // same contents
    EXPECT_FALSE(CPlacedBitmap(q, a, 0) == CPlacedBitmap(q, c, 0));
    // The derived scale of the left side is 40 / 10 = 4, so GetScale would agree on both sides;
    // equality still tells 0 from 4.
    EXPECT_FALSE(CPlacedBitmap(q, a, 0) == CPlacedBitmap(q, a, 4)); // stored scales, not derived ones
    EXPECT_TRUE(CPlacedBitmap(q, nullptr, 1) == CPlacedBitmap(q, nullptr, 1));
    EXPECT_FALSE(CPlacedBitmap(q, a, 1) == CPlacedBitmap(q, nullptr, 1));
}

TEST_F(PlacedBitmapOnBitmaps, DescriptionGivesTheOuterCornersThenTheFingerprint)
{
    const auto bitmap = Make(16, 8, kPixelGrey8);
    const CPlacedBitmap placed({{1, 2}, {3, 2}, {1, 4}, {3, 4}}, bitmap, 0);
    const std::string fingerprint = bitmap->CreateView(0, 1, 0)->GetFingerprint();
    EXPECT_EQ(placed.GetDescription(), "((1,2),(3,4))," + fingerprint);
    // Calling rfind with position 0 tests for a prefix: the fingerprint starts with width x
    // height.
    EXPECT_EQ(fingerprint.rfind("16x8,1,", 0), 0u);
    // Without a bitmap the fingerprint part is empty but the comma before it stays. Only the top
    // left and bottom right corners are written.
    EXPECT_EQ(CPlacedBitmap({{0.5, 0}, {1, 0}, {0, 1}, {1, 1.25}}, nullptr, 0).GetDescription(), "((0.5,0),(1,1.25)),");
}
