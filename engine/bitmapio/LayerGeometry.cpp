/*
 * Computes where layers lie on a canvas that is itself placed in another coordinate system.
 * MakeLayerCanvas builds the map from canvas pixels to that system, and PlaceLayer uses its
 * inverse to bring a layer's corners back to canvas pixels. The resulting box is in whole pixels
 * and cut to the canvas.
 */
#include "engine/bitmapio/LayerGeometry.h"

#include <algorithm>
#include <cmath>

namespace Vantor::BitmapIOInternal {

namespace {

// floor or ceil of v within [low, high]; NaN gives low, so a broken map yields an empty box.
int32_t Clamp(double v, int32_t low, int32_t high)
{
    // Written as a negation because any comparison with NaN is false. Both limits are tested
    // before the conversion, since converting a double beyond the int32_t range is undefined.
    if (!(v > low)) return low;
    if (v > high) return high;
    return int32_t(v);
}

} // namespace

SLayerCanvas MakeLayerCanvas(const CQuadrilateral& placement, int32_t canvasWidth, int32_t canvasHeight,
                             bool quarterTurn, CError& errors)
{
    SLayerCanvas canvas;
    canvas.width = canvasWidth;
    canvas.height = canvasHeight;
    const double w = canvasWidth;
    const double h = canvasHeight;
    canvas.map.FitAffine(errors, {0, 0}, {w, 0}, {0, h}, placement.topLeft, placement.topRight,
                         placement.bottomLeft);
    if (quarterTurn) {
        canvas.map.RotateOutput90();
        SAffineCoefficients turned = canvas.map.GetForward();
        // The turned canvas has its origin at the placement's top right corner. Width and height
        // are swapped only after the fit, which needs the unturned size.
        turned.c = placement.topRight.x;
        turned.f = placement.topRight.y;
        canvas.map.SetForward(turned);
        std::swap(canvas.width, canvas.height);
    }
    return canvas;
}

SLayerPlacement PlaceLayer(const SLayerCanvas& canvas, const CQuadrilateral& corners)
{
    CQuadrilateral mapped;
    for (size_t i = 0; i < 4; ++i) mapped.Corner(i) = canvas.map.MapInverse(corners.Corner(i));
    const CDoubleRect box = mapped.GetBoundingBox();

    SLayerPlacement placement;
    // Rounding outwards keeps partly covered pixels: edges at 10.2 and 20.1 become 10 and 21, a
    // width of 11.
    const int32_t left = Clamp(std::floor(box.left), 0, canvas.width);
    const int32_t top = Clamp(std::floor(box.top), 0, canvas.height);
    const int32_t right = Clamp(std::ceil(box.right), 0, canvas.width);
    const int32_t bottom = Clamp(std::ceil(box.bottom), 0, canvas.height);
    // A layer wholly outside the canvas has no box (its clamped edges cross).
    if (right <= left || bottom <= top) return placement;

    placement.left = left;
    placement.top = top;
    placement.width = right - left;
    placement.height = bottom - top;
    placement.map = canvas.map;
    placement.map.SetTranslationToMatch({double(left), double(top)}, corners.topLeft);
    return placement;
}

} // namespace Vantor::BitmapIOInternal
