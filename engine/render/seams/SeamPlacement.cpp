// Seam search rectangles in result pixels.
#include "engine/render/seams/SeamPlacement.h"

#include "engine/imagestore/PlacedBitmap.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

// Places seam extents in result pixels: the origin computed here is subtracted from extents scaled
// by GetResultPixelRectangle, and LimitWrappedSeam can then trim the rectangles.
CDoublePoint GetResultPixelOrigin(const CPlacedBitmap& result)
{
    const double scale = result.GetScale();
    const CDoubleRect box = result.GetQuadrilateral().GetBoundingBox();
    return {box.left * scale, box.top * scale};
}

CDoubleRect GetResultPixelRectangle(const CDoubleRect& extent, double scale, const CDoublePoint& origin)
{
    // Rounds before subtracting, so a fractional origin stays in the result: 10.3 at scale 2 with
    // origin 3.25 gives 21 - 3.25 = 17.75.
    auto place = [scale](double v, double o) { return std::floor(v * scale + 0.5) - o; };
    return {place(extent.left, origin.x), place(extent.top, origin.y), place(extent.right, origin.x),
            place(extent.bottom, origin.y)};
}

void LimitWrappedSeam(int32_t column, double imageCentreX, double neighbourCentreX, CDoubleRect& imageRect,
                      CDoubleRect& neighbourRect)
{
    // The limit can only shrink a rectangle; a centre at 500.7 caps the right edge at 499.
    if (column == 0 && imageCentreX - 1 >= 0)
        imageRect.right = std::min(imageRect.right, std::trunc(imageCentreX - 1));
    else if (column == 1)
        neighbourRect.left = std::max(neighbourRect.left, std::trunc(neighbourCentreX + 1));
}

} // namespace Vantor
