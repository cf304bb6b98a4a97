// CPlacedBitmap: where an image lies in the output frame. The quadrilateral gives its four
// corners in output-frame units (degrees for equirectangular results, plane units for mosaics);
// the scale is result pixels per output unit, 0 meaning that it is derived from the bitmap.
// A plain value record: copying copies the corners and the scale.
#pragma once

#include "engine/foundation/GeometryPoint.h"
#include "engine/foundation/Quadrilateral.h"

namespace Vantor {

class CPlacedBitmap {
public:
    CPlacedBitmap() = default;

    // Corners to zeros, scale to 0.
    void Reset() { *this = CPlacedBitmap(); }

    const CQuadrilateral& GetQuadrilateral() const { return m_quadrilateral; }
    void SetQuadrilateral(const CQuadrilateral& quadrilateral) { m_quadrilateral = quadrilateral; }

    // The scale as stored (0 when it is to be derived).
    double GetStoredScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }

    // A point of the output frame in pixels of this bitmap: the point less the top-left of the
    // quadrilateral's bounding box, times the stored scale unless that is 0.
    CDoublePoint MakeRelativePoint(const CDoublePoint& point) const;

private:
    CQuadrilateral m_quadrilateral;
    double m_scale = 0;
};

} // namespace Vantor
