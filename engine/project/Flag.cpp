#include "engine/project/Flag.h"

#include <algorithm>

namespace Vantor {

CFlag::CFlag(const CFlag& other)
    : CRefCount(), m_key(other.m_key), m_markerCode(other.m_markerCode), m_userValue(other.m_userValue),
      m_kind(other.m_kind)
{
    m_locations.reserve(other.m_locations.size());
    for (const auto& location : other.m_locations)
        m_locations.push_back(MakeCounted<CFlagLocation>(this, location->GetImageSerial(), location->GetPosition()));
}

CFlagLocation* CFlag::AddLocation(CSerialNumber image, const CDoublePoint& point)
{
    m_locations.push_back(MakeCounted<CFlagLocation>(this, image, point));
    return m_locations.back().Get();
}

CFlagLocation* CFlag::FindLocation(CSerialNumber image) const
{
    for (const auto& location : m_locations)
        if (location->GetImageSerial() == image) return location.Get();
    return nullptr;
}

void CFlag::RemoveLocation(const CFlagLocation* location)
{
    const auto found = std::find_if(m_locations.begin(), m_locations.end(),
                                    [&](const auto& held) { return held.Get() == location; });
    if (found != m_locations.end()) m_locations.erase(found);
}

void CFlag::AddImageSerialsTo(std::vector<CSerialNumber>& serials) const
{
    serials.clear();
    for (const auto& location : m_locations) {
        const CSerialNumber serial = location->GetImageSerial();
        if (std::find(serials.begin(), serials.end(), serial) == serials.end()) serials.push_back(serial);
    }
}

} // namespace Vantor
