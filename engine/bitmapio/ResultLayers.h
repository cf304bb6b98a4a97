// PublishResultLayers: the description of a rendered panorama that a layered save writes: one
// layer per image (its warped image, named by its image number), the merged picture, the origin
// of the layers' coordinates and the crop placement that fixes the canvas.
//
// Images are taken row by row: the starting row to the last, then the rows before the starting row
// back to the first, each row in column order. The panorama's execution supplies them through
// IResultLayerImages. Runs on the engine's worker thread.
#pragma once

#include "engine/bitmapio/CropPlacement.h"
#include "engine/imagestore/PlacedBitmap.h"

#include <cstdint>
#include <string>

namespace Vantor {

class CBitmapFileLayerSet;
class CMultiResolutionBitmap;
class ITaskTermination;

// Panorama subtype whose results carry no layers.
inline constexpr int32_t kPanoramaSubtypeWithoutLayers = 1;

class IResultLayerImages {
public:
    virtual int32_t GetRowCount() const = 0;
    virtual int32_t GetImageCount(int32_t row) const = 0;
    // The text of the image's number.
    virtual std::string GetImageName(int32_t row, int32_t index) const = 0;
    // The image as warped into the result's frame.
    virtual CPlacedBitmap GetWarpedImage(int32_t row, int32_t index) = 0;

protected:
    ~IResultLayerImages() = default;
};

// Fills the set: not prepared, origin = the top-left of the result's bounding box times its scale,
// the merged picture, a copy of the placement and the layers. Nothing for subtype 1, and nothing
// when the run is found stopped between two images (the termination may be null).
void PublishResultLayers(CBitmapFileLayerSet& layers, IResultLayerImages& images, int32_t startRow,
                         int32_t panoramaSubtype, ITaskTermination* termination, const CPlacedBitmap& result,
                         CMultiResolutionBitmap* merged, const SCropPlacement& placement);

} // namespace Vantor
