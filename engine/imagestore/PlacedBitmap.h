// CPlacedBitmap: a tiled bitmap and where it lies in the output frame. The quadrilateral gives
// its four corners in output-frame units (degrees for equirectangular results, plane units for
// mosaics); the scale is bitmap pixels per output unit, 0 meaning that it is derived from the
// bitmap. A plain value record: copying copies the corners and the scale and shares the bitmap.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <string>

namespace Vantor {

class CPlacedBitmap {
public:
    CPlacedBitmap() = default;
    CPlacedBitmap(const CQuadrilateral& quadrilateral, CMultiResolutionBitmap* bitmap, double scale)
        : m_quadrilateral(quadrilateral), m_bitmap(bitmap), m_scale(scale) {}

    // Corners to zeros, no bitmap, scale 0.
    void Reset() { *this = CPlacedBitmap(); }

    const CQuadrilateral& GetQuadrilateral() const { return m_quadrilateral; }
    void SetQuadrilateral(const CQuadrilateral& quadrilateral) { m_quadrilateral = quadrilateral; }

    CMultiResolutionBitmap* GetBitmap() const { return m_bitmap.Get(); }
    void SetBitmap(CMultiResolutionBitmap* bitmap) { m_bitmap = bitmap; }

    // The scale as stored (0 when it is to be derived).
    double GetStoredScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    // The stored scale, or when it is 0 the bitmap's width over the quadrilateral's mean width
    // (0 without a bitmap or with a mean width of 0).
    double GetScale() const;

    // "((left,top),(right,bottom))," of the top-left and bottom-right corners, then the fingerprint
    // of the bitmap's level 0.
    std::string GetDescription() const;

    // Same corners (within 1e-8), same stored scale, and both bitmaps null or equal in size, kind
    // and contents.
    bool operator==(const CPlacedBitmap& other) const;

    // A point of the output frame in pixels of this bitmap: the point less the top-left of the
    // quadrilateral's bounding box, times the stored scale unless that is 0.
    CDoublePoint MakeRelativePoint(const CDoublePoint& point) const;
    // The reverse: a pixel of this bitmap in the output frame (pixel / scale + the top-left of the
    // bounding box; no division when the stored scale is 0).
    CDoublePoint MapPixelToOutput(const CDoublePoint& pixel) const;

private:
    CQuadrilateral m_quadrilateral;
    CSmartPtr<CMultiResolutionBitmap> m_bitmap;
    double m_scale = 0;
};

} // namespace Vantor
