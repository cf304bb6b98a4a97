/*
 * Joins two colour profiles into one counted transform, answering null at each step that cannot be
 * done.
 */
#include "engine/render/ColorTransform.h"

namespace Vantor {

CSmartPtr<CColorTransform> CreateColorTransform(bool grey, const Platform::CIccProfile& source,
                                                const Platform::CIccProfile& destination)
{
    if (!destination) return nullptr;
    Platform::CIccTransform transform;
    // The grey flag reaches Create only in this branch; the other one has already turned grey
    // images away.
    if (source) {
        transform = Platform::CIccTransform::Create(source, destination, grey);
    } else {
        if (grey) return nullptr;
        transform = Platform::CIccTransform::Create(Platform::CIccProfile::OpenSRGB(), destination, false);
    }
    if (!transform) return nullptr;
    return MakeCounted<CColorTransform>(std::move(transform));
}

} // namespace Vantor
