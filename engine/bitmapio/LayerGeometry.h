// Where the layers of a layered save land on its canvas.
//
// The canvas map takes canvas points to the layers' coordinates: (0, 0), (width, 0) and
// (0, height) go to the placement's top-left, top-right and bottom-left corners. With a quarter
// turn (a one-column picture made as a turned row) its output is turned by a quarter and moved so
// that the placement's top-right corner comes from canvas point (0, 0); width and height then
// exchange their roles. A layer occupies the box of its mapped corners, clamped to the canvas, and
// its layer map takes a pixel of that box to the layer's own bitmap.
#pragma once

#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/foundation/geometry/Quadrilateral.h"

#include <cstdint>

namespace Vantor {
class CError;
}

namespace Vantor::BitmapIOInternal {

struct SLayerCanvas {
    CLinearFunction map; // canvas point to layers' coordinates
    int32_t width = 0;   // in the canvas's own orientation (exchanged by a quarter turn)
    int32_t height = 0;
};

struct SLayerPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    CLinearFunction map; // pixel of the box to pixel of the layer's bitmap

    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// A failed fit adds its message to the report and leaves the identity map.
SLayerCanvas MakeLayerCanvas(const CQuadrilateral& placement, int32_t canvasWidth, int32_t canvasHeight,
                             bool quarterTurn, CError& errors);

// The box of the layer whose corners are given in the layers' coordinates (already scaled and moved
// by the set's origin). Empty when the layer lies wholly outside the canvas.
SLayerPlacement PlaceLayer(const SLayerCanvas& canvas, const CQuadrilateral& corners);

} // namespace Vantor::BitmapIOInternal
