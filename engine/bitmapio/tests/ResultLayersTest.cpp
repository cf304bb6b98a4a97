/*
 * Checks how the warped images of a panorama are published as layers of a file layer set.
 * PublishResultLayers asks the fake rows for names and images, polls the termination object
 * between images, and fills the set with layers, origin and crop placement. The fakes share one
 * counter: the rows count the images handed out, and the stopper reads that count to decide when
 * to ask for an end.
 */
#include "engine/bitmapio/ResultLayers.h"
#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/foundation/Task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantor;

namespace {

// Rows of images named "<row>.<index>", each warped image placed at (row, index).
class CRows final : public IResultLayerImages {
public:
    explicit CRows(std::vector<int32_t> counts) : m_counts(std::move(counts)) {}
    int32_t GetRowCount() const override { return int32_t(m_counts.size()); }
    int32_t GetImageCount(int32_t row) const override { return m_counts[size_t(row)]; }
    std::string GetImageName(int32_t row, int32_t index) const override
    {
        return std::to_string(row) + "." + std::to_string(index);
    }
    CPlacedBitmap GetWarpedImage(int32_t row, int32_t index) override
    {
        ++taken;
        // The rectangle encodes the request, with the index as its left edge and the row as its
        // top, so a layer paired with the wrong image shows up in its placement.
        return CPlacedBitmap(CQuadrilateral::FromRect(index, row, index + 1, row + 1), nullptr, 2);
    }
    int32_t taken = 0;

private:
    std::vector<int32_t> m_counts;
};

// Asks to stop once the given number of images has been taken.
class CStopAfter final : public ITaskTermination {
public:
    // Only a reference is kept, so the rows must outlive this object, and it sees their counter
    // change while publishing runs.
    CStopAfter(const CRows& rows, int32_t images) : m_rows(rows), m_images(images) {}
    bool IsTerminationRequested() override { return m_rows.taken >= m_images; }

private:
    const CRows& m_rows;
    int32_t m_images;
};

} // namespace

TEST(ResultLayers, LayersRunFromTheStartingRowDownThenBackUpAndCarryThePlacement)
{
    CRows rows({2, 1, 2, 1});
    CBitmapFileLayerSet set;
    // Set beforehand so that the test can see publishing clear it.
    set.prepared = true;
    const CPlacedBitmap result(CQuadrilateral::FromRect(-90, 10, 270, 100), nullptr, 4);
    SCropPlacement placement{true, CQuadrilateral::FromRect(5, 6, 85, 46), 80, 40};
    // Starting at row 2 of four, the order is 2, 3, then 1, 0, while the images inside a row keep
    // rising order.
    PublishResultLayers(set, rows, 2, 0, nullptr, result, nullptr, placement);

    std::vector<std::string> names;
    for (const CBitmapFileLayer& layer : set.layers) names.push_back(layer.name);
    EXPECT_EQ(names, (std::vector<std::string>{"2.0", "2.1", "3.0", "1.0", "0.0", "0.1"}));
    EXPECT_EQ(set.layers[1].placement.GetQuadrilateral(), CQuadrilateral::FromRect(1, 2, 2, 3));
    EXPECT_FALSE(set.prepared);
    // The origin is the result's top left corner times the 4 given to its constructor: -90 x 4 =
    // -360 and 10 x 4 = 40.
    EXPECT_EQ(set.originX, -360);
    EXPECT_EQ(set.originY, 40);
    EXPECT_TRUE(set.placementValid);
    EXPECT_EQ(set.placement, placement.quadrilateral);
    EXPECT_EQ(set.canvasWidth, 80);
    EXPECT_EQ(set.canvasHeight, 40);
}

TEST(ResultLayers, NothingIsPublishedForSubtypeOneOrWhenStoppedBetweenImages)
{
    const CPlacedBitmap result(CQuadrilateral::FromRect(0, 0, 10, 10), nullptr, 1);
    const SCropPlacement placement{true, CQuadrilateral::FromRect(0, 0, 10, 10), 10, 10};
    {
        CRows rows({2});
        CBitmapFileLayerSet set;
        PublishResultLayers(set, rows, 0, kPanoramaSubtypeWithoutLayers, nullptr, result, nullptr, placement);
        // The subtype is tested before any image is requested, so no warping work is spent.
        EXPECT_EQ(rows.taken, 0);
        EXPECT_FALSE(set.placementValid);
    }
    {
        CRows rows({3});
        auto stop = MakeCounted<CStopAfter>(rows, 2);
        CBitmapFileLayerSet set;
        PublishResultLayers(set, rows, 0, 0, stop, result, nullptr, placement);
        // Exactly two of three images were taken, so the request is noticed before the third. The
        // two already taken are not published either: the set stays untouched instead of holding a
        // partial result.
        EXPECT_EQ(rows.taken, 2);
        EXPECT_TRUE(set.layers.empty());
        EXPECT_FALSE(set.placementValid);
    }
}
