/*
 * Collects the warped images of a rendered panorama into a list of layers and then fills the layer
 * set in one go. The set is touched only after the last image, so a stopped run leaves its earlier
 * contents as they were.
 */
#include "engine/bitmapio/ResultLayers.h"

#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/foundation/Task.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Vantor {

void PublishResultLayers(CBitmapFileLayerSet& layers, IResultLayerImages& images, int32_t startRow,
                         int32_t panoramaSubtype, ITaskTermination* termination, const CPlacedBitmap& result,
                         CMultiResolutionBitmap* merged, const SCropPlacement& placement)
{
    if (panoramaSubtype == kPanoramaSubtypeWithoutLayers) return;
    const int32_t rows = images.GetRowCount();
    std::vector<int32_t> order;
    // With 5 rows and a starting row of 2 the order is 2, 3, 4, 1, 0; a starting row past the end
    // gives the rows from the last back to the first.
    for (int32_t row = std::max(startRow, 0); row < rows; ++row) order.push_back(row);
    for (int32_t row = std::min(startRow, rows) - 1; row >= 0; --row) order.push_back(row);

    std::vector<CBitmapFileLayer> list;
    for (const int32_t row : order)
        for (int32_t index = 0; index < images.GetImageCount(row); ++index) {
            // The first image is fetched without asking; a stop is looked for before each later
            // one.
            if (!list.empty() && termination && termination->IsTerminationRequested()) return;
            list.emplace_back(images.GetImageName(row, index), images.GetWarpedImage(row, index));
        }

    const CDoubleRect box = result.GetQuadrilateral().GetBoundingBox();
    const double scale = result.GetScale();
    layers.prepared = false;
    layers.originX = box.left * scale;
    layers.originY = box.top * scale;
    layers.mergedBitmap = merged;
    layers.placementValid = placement.valid;
    layers.placement = placement.quadrilateral;
    layers.canvasWidth = placement.width;
    layers.canvasHeight = placement.height;
    layers.layers = std::move(list);
}

} // namespace Vantor
