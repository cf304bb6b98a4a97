// Colour transforms for drawing images on a device (the screen, a printer): from the image's
// embedded profile, or sRGB when it has none, to the device's profile. Transforms are cached for
// the life of the process by the pair (image profile description, device profile description with
// "_bw" appended for grey images); a failed creation is cached as null too. A null transform means
// "draw without conversion": the image is already in the device's space, the device has no profile,
// or the profiles cannot be joined.
//
// The screen's profile is the file named by the user's setting kDisplayProfileSection /
// kDisplayProfileValue when that is set, else the profile the X server publishes for the screen,
// else none.
#pragma once

#include "engine/bitmapio/ColorProfile.h"
#include "engine/foundation/RefCount.h"
#include "engine/render/ColorTransform.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Vantor {

inline constexpr char kDisplayProfileSection[] = "Settings\\Display";
inline constexpr char kDisplayProfileValue[] = "ColorProfile";

// What a device tells of its colour profile: the profile's bytes when it hands them over, else the
// profile's file, else nothing (both empty).
struct CDeviceColorProfile {
    std::string file;
    std::vector<uint8_t> bytes;
};

class CColorTransformCache {
public:
    // The cached transform for the image on the device, made and cached on first demand.
    CSmartPtr<CColorTransform> GetForDevice(bool grey, IccProfileBytes tag, const CDeviceColorProfile& device);

    size_t GetSize() const;
    // True when the key is cached; the cached transform (possibly null) goes to *transform.
    bool Find(const std::string& source, const std::string& destination,
              CSmartPtr<CColorTransform>* transform = nullptr) const;

private:
    mutable std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, CSmartPtr<CColorTransform>> m_entries;
};

// The process-wide cache.
CColorTransformCache& GetColorTransformCache();

// GetForDevice of the process-wide cache.
CSmartPtr<CColorTransform> GetColorTransformForDC(bool grey, IccProfileBytes tag, const CDeviceColorProfile& device);

// The screen's profile: the setting's file, else the X server's profile, else none.
CDeviceColorProfile GetScreenColorProfile();

// GetColorTransformForDC for the screen.
CSmartPtr<CColorTransform> GetColorTransformForScreen(bool grey, IccProfileBytes tag);

} // namespace Vantor
