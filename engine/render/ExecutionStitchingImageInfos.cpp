/*
 * Gives a new image its starting placement. A panorama image takes the given roll and tilt; a
 * mosaic image ignores them and is placed by its corners, first on its pixel frame, then on its
 * warp's bounds.
 */
#include "engine/render/ExecutionStitchingImageInfos.h"

#include "engine/project/Warp.h"

#include <cmath>
#include <numbers>

namespace Vantor::Execution {

namespace {

// The corners become q unless they are already equal; the roll follows the top edge.
void PlaceOnFrame(CImagePosition& position, const CQuadrilateral& q)
{
    if (position.GetCorners() == q) return;
    position.SetCorners(q);
    // A top edge from (0, 0) to (100, 100) gives a roll of 45 degrees; a level one gives 0.
    const double angle = std::atan2(q.topRight.y - q.topLeft.y, q.topRight.x - q.topLeft.x);
    position.SetRoll(angle * 180 / std::numbers::pi);
    position.Notify(ELensNotification::Centre);
}

} // namespace

CPanoramaImageInfo::CPanoramaImageInfo(CImage& image, double roll, double tilt, IWarp& sourceWarp)
    : CImageInfo(image, sourceWarp)
{
    CImagePosition& position = GetImagePosition();
    position.SetRoll(roll);
    position.SetTilt(tilt);
}

CMosaicImageInfo::CMosaicImageInfo(CImage& image, double, double, IWarp& sourceWarp) : CImageInfo(image, sourceWarp)
{
    CImagePosition& position = GetImagePosition();
    const CIntPoint size = GetImageSize();
    PlaceOnFrame(position, CQuadrilateral::FromRect(0, 0, size.x, size.y));
    // The warp is bound to this position, so its bounds are read only after the corners hold the
    // pixel frame.
    const CDoubleRect bounds = GetWarp().GetOutputBounds();
    PlaceOnFrame(position, CQuadrilateral::FromRect(bounds));
}

} // namespace Vantor::Execution
