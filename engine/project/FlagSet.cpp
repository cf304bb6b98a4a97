#include "engine/project/FlagSet.h"

#include "engine/project/Image.h"

namespace Vantor {

CFlag* CFlagSet::FindFlag(const CFlagID& key) const
{
    const auto found = m_flags.find(key);
    return found == m_flags.end() ? nullptr : found->second.Get();
}

CFlagLocation* CFlagSet::FindLocation(const CFlagID& key, CSerialNumber image) const
{
    const CFlag* flag = FindFlag(key);
    return flag ? flag->FindLocation(image) : nullptr;
}

CFlag* CFlagSet::GetOrAddFlag(const CFlagID& key)
{
    if (CFlag* flag = FindFlag(key)) return flag;
    CSmartPtr<CFlag> flag = MakeCounted<CFlag>(key);
    if (m_bound) ResolveImageSerial(*flag);
    CFlag* added = flag.Get();
    m_flags.emplace(added->GetKey(), std::move(flag));
    return added;
}

bool CFlagSet::RemoveFlag(const CFlagID& key)
{
    return m_flags.erase(key) > 0;
}

void CFlagSet::ResolveImageSerial(CFlag& flag) const
{
    CFlagID& key = flag.GetKey();
    key.SetImageSerial(m_information ? m_information->GetImageSerial(key.GetImageNumber()) : kNoImageSerial);
}

void CFlagSet::ResolveAllImageSerials()
{
    // The flag's own key is the one that counts; the map's copy only orders the flags.
    for (auto& [key, flag] : m_flags) ResolveImageSerial(*flag);
    m_bound = true;
}

void CFlagSet::UpdateKeys()
{
    std::vector<CSmartPtr<CFlag>> moved;
    for (auto it = m_flags.begin(); it != m_flags.end();) {
        CFlagID& key = it->second->GetKey();
        // Mostly the key's image still has the key's number: then nothing changes, and the search
        // by number spares one by serial.
        const CSerialNumber serial = key.GetImageSerial();
        if (m_information && serial != kNoImageSerial &&
            m_information->GetImageSerial(key.GetImageNumber()) == serial) {
            ++it;
            continue;
        }
        const CImage* image = m_information ? m_information->FindImage(serial) : nullptr;
        bool takeOut = false;
        bool drop = false;
        if (image) {
            const CImageNumber current = image->GetImageNumber();
            // Numbers and row-and-column identifiers count as one kind here.
            if (!(current == key.GetImageNumber())) {
                key.SetImageNumber(current);
                takeOut = true;
            }
        } else {
            drop = !m_information || m_information->IsNumberOutsideGrid(key.GetImageNumber());
        }
        if (takeOut) moved.push_back(it->second);
        it = (takeOut || drop) ? m_flags.erase(it) : std::next(it);
    }
    for (CSmartPtr<CFlag>& flag : moved) InsertKeepingAll(std::move(flag));
}

void CFlagSet::InsertKeepingAll(CSmartPtr<CFlag> flag)
{
    CFlagID& key = flag->GetKey();
    // Terminates: the map holds fewer than 2^32 flags, so some number of the image is free.
    while (m_flags.count(key)) key.SetFlagNumber(key.GetFlagNumber() + 1);
    const CFlagID stored = key;
    m_flags.emplace(stored, std::move(flag));
}

void CFlagSet::Assign(const CFlagSet& other)
{
    if (&other == this) return;
    FlagMap copy;
    for (const auto& [key, flag] : other.m_flags) copy.emplace(key, MakeCounted<CFlag>(*flag));
    m_flags.swap(copy);
}

void CFlagSet::MarkAllLocations()
{
    for (const auto& [key, flag] : m_flags)
        for (const auto& location : flag->GetLocations())
            location->SetState(location->GetState() | kFlagLocationExecuted);
}

void CFlagSet::GetAllFlagIDs(std::vector<CFlagID>& keys) const
{
    for (const auto& [key, flag] : m_flags) keys.push_back(flag->GetKey());
}

void CFlagSet::GetFlagsWithLocationIn(CSerialNumber image, std::vector<CSmartPtr<CFlag>>& flags) const
{
    flags.clear();
    for (const auto& [key, flag] : m_flags)
        if (flag->FindLocation(image)) flags.push_back(flag);
}

void CFlagSet::GetFlagsOfImage(CSerialNumber image, FlagLocationList& list) const
{
    list.clear();
    if (m_imageIndex) {
        const auto found = m_imageIndex->find(image);
        if (found != m_imageIndex->end()) list = found->second;
        return;
    }
    for (const auto& [key, flag] : m_flags)
        if (CFlagLocation* location = flag->FindLocation(image)) list.push_back({location, flag});
}

CFlagSet::CImageIndex::CImageIndex(CFlagSet& set) : m_set(set)
{
    // As GetFlagsOfImage lists them: in key order, each flag once per image with its first location there.
    std::vector<CSerialNumber> serials;
    for (const auto& [key, flag] : set.m_flags) {
        flag->AddImageSerialsTo(serials);
        for (CSerialNumber serial : serials) m_locations[serial].push_back({flag->FindLocation(serial), flag});
    }
    m_set.m_imageIndex = &m_locations;
}

CFlagSet::CImageIndex::~CImageIndex()
{
    m_set.m_imageIndex = nullptr;
}

void CFlagSet::GetCommonFlags(CSerialNumber a, CSerialNumber b, FlagLocationList& listA,
                              FlagLocationList& listB) const
{
    listA.clear();
    listB.clear();
    for (const auto& [key, flag] : m_flags) {
        CFlagLocation* inA = flag->FindLocation(a);
        CFlagLocation* inB = inA ? flag->FindLocation(b) : nullptr;
        if (!inB) continue;
        listA.push_back({inA, flag});
        listB.push_back({inB, flag});
    }
}

void CFlagSet::GetFlagsOfThreeImages(CSerialNumber a, CSerialNumber b, CSerialNumber c, FlagLocationList& listA,
                                     FlagLocationList& listB, FlagLocationList& listC) const
{
    listA.clear();
    listB.clear();
    listC.clear();
    for (const auto& [key, flag] : m_flags) {
        CFlagLocation* inA = flag->FindLocation(a);
        if (!inA) continue;
        CFlagLocation* inB = flag->FindLocation(b);
        CFlagLocation* inC = flag->FindLocation(c);
        if (!inB && !inC) continue;
        listA.push_back({inA, flag});
        listB.push_back({inB, flag});
        listC.push_back({inC, flag});
    }
}

void CFlagSet::GetLocationsOfFlag(CFlag& flag, FlagLocationList& list) const
{
    list.clear();
    for (const auto& location : flag.GetLocations()) list.push_back({location, &flag});
}

} // namespace Vantor
