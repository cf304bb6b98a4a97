// CColorTransform: one colour transform for drawing an image on a device, shared through
// CSmartPtr; its transform is released when the last holder lets it go.
// CreateColorTransform makes one from an image's profile, or from sRGB when the image has none, to
// the device's profile.
#pragma once

#include "engine/foundation/RefCount.h"
#include "platform/colour/ColorManagement.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Vantor {

class CColorTransform final : public CRefCount {
public:
    explicit CColorTransform(Platform::CIccTransform transform) : m_transform(std::move(transform)) {}

    const Platform::CIccTransform& GetHandle() const { return m_transform; }

    // Pixels of one layout into 8-bit blue, green, red, x rows (see Platform::CIccTransform);
    // false when the transform cannot take them, and the caller draws without conversion.
    bool TranslateBitmapBits(Platform::EColorPixelFormat format, const void* input, uint32_t width, uint32_t height,
                             size_t inputRowBytes, uint8_t* output, size_t outputRowBytes = 0) const
    {
        return m_transform.Translate(format, input, width, height, inputRowBytes, output, outputRowBytes);
    }

private:
    Platform::CIccTransform m_transform;
};

// Null without a destination profile. With a source profile: the perceptual transform from it to
// the destination. Without one: null for a grey image, else the transform from sRGB. Null as well
// when the profiles cannot be joined.
CSmartPtr<CColorTransform> CreateColorTransform(bool grey, const Platform::CIccProfile& source,
                                                const Platform::CIccProfile& destination);

} // namespace Vantor
