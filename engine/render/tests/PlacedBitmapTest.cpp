/*
 * Checks how CPlacedBitmap maps a point into its box, and that a copy keeps its corners and scale
 * when the source is reset.
 */
#include "engine/render/PlacedBitmap.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(PlacedBitmap, MakeRelativePointSubtractsTheBoxOriginAndAppliesTheStoredScale)
{
    // A turned placement: the box's left comes from the left corners, its top from all four.
    const CQuadrilateral placement{{12, 24}, {40, 20}, {10, 50}, {38, 52}};
    // The box starts at (min(12, 10), min(24, 20, 50, 52)) = (10, 20), so (15, 25) lies (5, 5)
    // inside it and scale 2 gives (10, 10). A stored 0 counts as no scaling: it leaves (5, 5)
    // instead of collapsing the point to (0, 0).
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
    const CPlacedBitmap copy = placed;
    placed.Reset();
    EXPECT_EQ(placed.GetQuadrilateral(), CQuadrilateral{});
    EXPECT_EQ(placed.GetStoredScale(), 0);
    EXPECT_EQ(copy.GetQuadrilateral(), CQuadrilateral::FromRect(1, 2, 3, 4));
    EXPECT_EQ(copy.GetStoredScale(), 2.5);
}
