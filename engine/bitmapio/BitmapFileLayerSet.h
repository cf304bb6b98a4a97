// The layers of a layered save: each layer an image placed in the picture (CBitmapFileLayer), the
// set with the whole merged picture and the canvas the layers are written onto
// (CBitmapFileLayerSet).
//
// Preparing the set resamples every layer onto the canvas, so that the layered writer finds each
// as a bitmap of its box with the box's place. A set is prepared once; Reset makes it preparable
// again. One thread works on a set at a time.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PlacedBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

class CError;
class IProgressNotifier2;

// Progress texts of the preparation: the layers, and the turn of the merged picture ("%1" the
// result's image number).
inline constexpr int32_t kMessagePreparingLayers = 10060;
inline constexpr int32_t kMessageTurningImage = 10114;

class CBitmapFileLayer {
public:
    CBitmapFileLayer() = default;
    // Copies the placement's corners and scale and holds its bitmap; nothing prepared.
    CBitmapFileLayer(std::string name, const CPlacedBitmap& placement);

    void SetPreparedBitmap(CMultiResolutionBitmap* bitmap) { preparedBitmap = bitmap; }

    std::string name;
    CPlacedBitmap placement; // the layer's corners, scale and bitmap
    CSmartPtr<CMultiResolutionBitmap> preparedBitmap; // null until prepared
    // The prepared bitmap's box on the canvas.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class CBitmapFileLayerSet {
public:
    // Nothing prepared, no layers, no merged picture, the placement cleared.
    void Reset() { *this = CBitmapFileLayerSet(); }

    // Resamples every layer onto the canvas given by the placement (nothing when the set is already
    // prepared or has no valid placement). A layer that lies wholly outside the canvas, or whose
    // prepared bitmap cannot be made, is left without one; with the quarter turn the merged picture
    // is turned by 270 degrees. False when a prepared bitmap or the turned picture could not be made
    // (the messages are in the report) or the progress notifier asked to stop; a stopped set stays
    // unprepared. The tile memory manager's exceptions pass through.
    bool PrepareLayers(CError& errors, IProgressNotifier2* progress, bool quarterTurn);

    bool prepared = false;
    double originX = 0; // subtracted from the scaled layer corners
    double originY = 0;
    CSmartPtr<CMultiResolutionBitmap> mergedBitmap; // the whole picture of all layers
    bool placementValid = false;
    CQuadrilateral placement; // the canvas in the layers' coordinates
    int32_t canvasWidth = 0;  // with a quarter turn the prepared canvas is canvasHeight wide
    int32_t canvasHeight = 0;
    std::vector<CBitmapFileLayer> layers;
};

} // namespace Vantor
