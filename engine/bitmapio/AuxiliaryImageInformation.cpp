#include "engine/bitmapio/AuxiliaryImageInformation.h"

namespace Vantor {

bool CAuxiliaryImageInformation::IsFull360() const
{
    if (m_projectionKind != kAuxiliaryProjectionEquirectangular &&
        m_projectionKind != kAuxiliaryProjectionVerticalEquirectangular)
        return false;
    const double width = m_extent.GetMeanWidth();
    return width >= 359.9 && width <= 360.1;
}

} // namespace Vantor
