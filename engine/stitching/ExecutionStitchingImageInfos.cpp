/*
 * Gives each new image its starting placement, written through the base class into the position
 * its warp is bound to.
 */
#include "engine/stitching/ExecutionStitchingImageInfos.h"

#include "engine/project/warps/Warp.h"

namespace Vantor::Execution {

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
    position.SetQuadrilateral(CQuadrilateral::FromRect(0, 0, size.x, size.y));
    // The warp works from the position set just above, so the frame must be in place before its
    // bounds are asked for.
    const CDoubleRect bounds = GetWarp().GetOutputBounds();
    position.SetQuadrilateral(CQuadrilateral::FromRect(bounds));
}

} // namespace Vantor::Execution
