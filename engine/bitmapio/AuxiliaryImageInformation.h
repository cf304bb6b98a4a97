// CAuxiliaryImageInformation: where an image lies on the sphere, kept beside a saved result.
//
// The extent is a quadrilateral in degrees (corner roles top-left, top-right, bottom-left,
// bottom-right of CQuadrilateral) with the projection it is drawn in. The values are fixed at
// construction; the object is shared by reference count between an image, its project's result
// and the save that writes it out.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/Quadrilateral.h"

#include <cstdint>

namespace Vantor {

constexpr int32_t kAuxiliaryProjectionEquirectangular = 1;
constexpr int32_t kAuxiliaryProjectionVerticalEquirectangular = 4;

class CAuxiliaryImageInformation : public CRefCount {
public:
    CAuxiliaryImageInformation(const CQuadrilateral& extent, int32_t projectionKind)
        : m_extent(extent), m_projectionKind(projectionKind)
    {
    }
    ~CAuxiliaryImageInformation() override = default;

    const CQuadrilateral& GetQuadrilateral() const { return m_extent; }
    int32_t GetProjectionKind() const { return m_projectionKind; }

    // True for an equirectangular kind whose mean width (of the top and bottom edges) is a full
    // circle, 359.9 to 360.1 degrees.
    bool IsFull360() const;

private:
    CQuadrilateral m_extent;
    int32_t m_projectionKind;
};

} // namespace Vantor
