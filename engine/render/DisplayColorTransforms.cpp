/*
 * Turns an image's embedded profile and a device's profile into a shared transform, built once per
 * key. The screen variant first finds the screen's profile, then goes the same way as other
 * devices through the process-wide cache. Both profiles are opened and described on every call
 * before the lock is taken, since their descriptions form the key.
 */
#include "engine/render/DisplayColorTransforms.h"

#include "engine/foundation/Configuration.h"
#include "platform/colour/ScreenProfile.h"

namespace Vantor {

CSmartPtr<CColorTransform> CColorTransformCache::GetForDevice(bool grey, IccProfileBytes tag,
                                                              const CDeviceColorProfile& device)
{
    CColorProfile source;
    source.OpenFromImage(tag);
    CColorProfile destination;
    if (!device.bytes.empty())
        destination.Open(kColorProfileMemory, device.bytes.data(), device.bytes.size());
    else
        destination.OpenFromFile(device.file);

    std::pair<std::string, std::string> key(source.GetDescription(), destination.GetDescription());
    if (grey) key.second += "_bw";
    // Equal descriptions count as one colour space, and nothing is cached. With both profiles
    // described as A, a grey image still goes on, because its key is A and A_bw.
    if (key.first == key.second) return nullptr;

    // The lock is held through creation as well, so two threads asking for the same pair cannot
    // both build it.
    std::lock_guard guard(m_lock);
    auto found = m_entries.find(key);
    if (found != m_entries.end()) return found->second;
    CSmartPtr<CColorTransform> transform = CreateColorTransform(grey, source.GetHandle(), destination.GetHandle());
    m_entries.emplace(std::move(key), transform);
    return transform;
}

size_t CColorTransformCache::GetSize() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

bool CColorTransformCache::Find(const std::string& source, const std::string& destination,
                                CSmartPtr<CColorTransform>* transform) const
{
    std::lock_guard guard(m_lock);
    auto found = m_entries.find({source, destination});
    if (found == m_entries.end()) return false;
    if (transform) *transform = found->second;
    return true;
}

CColorTransformCache& GetColorTransformCache()
{
    static CColorTransformCache cache;
    return cache;
}

CSmartPtr<CColorTransform> GetColorTransformForDC(bool grey, IccProfileBytes tag, const CDeviceColorProfile& device)
{
    return GetColorTransformCache().GetForDevice(grey, tag, device);
}

CDeviceColorProfile GetScreenColorProfile()
{
    CDeviceColorProfile screen;
    screen.file = GetConfiguration().ReadString(kConfigCurrentUser, kDisplayProfileSection, kDisplayProfileValue, "");
    // GetForDevice prefers bytes to a file, so bytes are read only when the setting is empty;
    // filling both would override the user's file.
    if (screen.file.empty()) Platform::ReadScreenColorProfile(screen.bytes);
    return screen;
}

CSmartPtr<CColorTransform> GetColorTransformForScreen(bool grey, IccProfileBytes tag)
{
    return GetColorTransformForDC(grey, tag, GetScreenColorProfile());
}

} // namespace Vantor
