// CColorProfile: one open ICC profile (or none), closed when the object ends, and what the display
// colour transforms ask of it: its description and whether it is sRGB.
//
// An image's embedded profile is handed over as IccProfileBytes: the bytes of its ICC profile
// metadata tag, or std::nullopt when the image has no such tag (an empty tag is a tag all the same).
// A profile that cannot be opened leaves the object empty; it then has an empty description.
#pragma once

#include "platform/colour/ColorManagement.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Vantor {

using IccProfileBytes = std::optional<std::span<const uint8_t>>;

constexpr int32_t kColorProfileFile = 1;   // data is a file path, size its length + 1
constexpr int32_t kColorProfileMemory = 2; // data is the profile, size its length in bytes

class CColorProfile {
public:
    CColorProfile() = default;
    ~CColorProfile() = default;
    CColorProfile(const CColorProfile&) = delete;
    CColorProfile& operator=(const CColorProfile&) = delete;

    // Opens the profile after closing the held one; true when one is open afterwards.
    bool Open(int32_t kind, const void* data, size_t size);
    // Closes the held profile, then opens the file unless the path is empty.
    void OpenFromFile(const std::string& path);
    // Closes the held profile, then opens the tag's bytes when a tag is given.
    void OpenFromImage(IccProfileBytes tag);
    // True when a profile was held and closed.
    bool Close();

    bool IsOpen() const { return bool(m_profile); }
    const Platform::CIccProfile& GetHandle() const { return m_profile; }

    // The text of the profile's 'desc' element (its first 1000 bytes), "" without a profile or
    // without the element.
    std::string GetDescription() const;

private:
    Platform::CIccProfile m_profile;
};

// True when a tag is given and its profile's description does not begin with "sRGB" (any case);
// a profile that cannot be opened counts as not sRGB. False without a tag.
bool IsNonSRGBColorProfile(IccProfileBytes tag);

} // namespace Vantor
