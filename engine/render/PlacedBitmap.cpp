/*
 * Converts an output-frame point to an offset from the box's top-left: with left 10 and scale 2, x
 * = 13 becomes 6.
 */
#include "engine/render/PlacedBitmap.h"

namespace Vantor {

CDoublePoint CPlacedBitmap::MakeRelativePoint(const CDoublePoint& point) const
{
    const CDoubleRect box = m_quadrilateral.GetBoundingBox();
    CDoublePoint relative{point.x - box.left, point.y - box.top};
    if (m_scale != 0) {
        relative.x *= m_scale;
        relative.y *= m_scale;
    }
    return relative;
}

} // namespace Vantor
