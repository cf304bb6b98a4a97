/*
 * Stores, finds and completes the metadata values of an image by tag id. Both store paths look the
 * id up in the catalogue first, which helps decide between replacing and appending; the text and
 * date stores end in SetTag. Each entry gets its first value as it is created and Erase drops an
 * entry whole, so readers take the front of a list without testing for an empty one. The group and
 * range queries rest on the map's ascending order of ids.
 */
#include "engine/bitmapio/TagMap.h"

#include "engine/bitmapio/ColorProfile.h"
#include "engine/bitmapio/IptcBlock.h"
#include "engine/bitmapio/TagCatalogue.h"

#include <algorithm>
#include <cstring>

namespace Vantor {

namespace {

constexpr int32_t kTrueColor = 16;
constexpr uint16_t kColorSpaceUncalibrated = 0xFFFF;

} // namespace

CTag* CTagMap::GetTag(uint32_t id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.front().Get();
}

std::span<const CSmartPtr<CTag>> CTagMap::GetTags(uint32_t id) const
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return {};
    return it->second;
}

void CTagMap::AddTag(CSmartPtr<CTag> tag)
{
    if (!tag) return;
    const uint32_t id = tag->GetId();
    const BitmapIOInternal::CTagDescription* entry = BitmapIOInternal::FindTagDescription(id);
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        m_entries[id].push_back(std::move(tag));
    } else if (entry && !(entry->type & kTagRepeatable)) {
        // Swaps the pointer and leaves the old value object alone, so another map sharing it keeps
        // what it had.
        it->second.front() = std::move(tag);
    } else {
        it->second.push_back(std::move(tag));
    }
}

bool CTagMap::SetTag(uint32_t id, const void* data, size_t size, int32_t type)
{
    const BitmapIOInternal::CTagDescription* entry = BitmapIOInternal::FindTagDescription(id);
    if (entry) {
        type = entry->type;
        // With a maximum of 2 and 2-byte elements, 10 bytes are cut to 4; a negative maximum
        // leaves the size as given.
        if (entry->maxCount >= 0) size = std::min(size, size_t(entry->maxCount) * GetTagElementSize(type));
    }
    if (GetTagElementSize(type) == 0) return false;

    const auto it = m_entries.find(id);
    // For an uncatalogued id the flag comes from the caller's type, so a plain type replaces the
    // first value here where AddTag would append.
    if (it != m_entries.end() && !(type & kTagRepeatable)) {
        CSmartPtr<CTag>& first = it->second.front();
        // The map owns one reference; any other holder keeps the value it has.
        if (first->GetRefCount() > 1) first = CTag::Create(first->GetType(), id, data, size);
        else first->SetData(data, size);
        return true;
    }
    CSmartPtr<CTag> tag = CTag::Create(type, id, data, size);
    if (!tag) return false;
    m_entries[id].push_back(std::move(tag));
    return true;
}

bool CTagMap::SetStringTag(uint32_t id, const char* text)
{
    const BitmapIOInternal::CTagDescription* entry = BitmapIOInternal::FindTagDescription(id);
    return SetTag(id, text, text ? std::strlen(text) : 0, entry ? entry->type : kTagTypeString);
}

bool CTagMap::SetDateTimeTag(uint32_t id, std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local)) return false;
    char text[256];
    if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local) == 0) return false;
    return SetStringTag(id, text);
}

bool CTagMap::SetDateTimeTagToNow(uint32_t id)
{
    return SetDateTimeTag(id, std::time(nullptr));
}

bool CTagMap::Erase(uint32_t id)
{
    return m_entries.erase(id) != 0;
}

CTagMap CTagMap::ExtractRange(uint32_t first, uint32_t last) const
{
    CTagMap range;
    // With the bounds reversed the start iterator could lie behind the end one, and the insert
    // would run off the map.
    if (first > last) return range;
    range.m_entries.insert(m_entries.lower_bound(first), m_entries.upper_bound(last));
    return range;
}

bool CTagMap::HasGroup(uint16_t group) const
{
    if (group == kTagGroupIptc) {
        std::vector<uint8_t> block;
        return BitmapIOInternal::BuildIptcBlock(*this, block, 4) && !block.empty();
    }
    // The first id at or above the group's start belongs to the group exactly when it does not
    // pass the group's last id, so one search is enough.
    const auto it = m_entries.lower_bound(MakeTagId(group, 0));
    return it != m_entries.end() && it->first <= MakeTagId(group, 0xFFFF);
}

bool CTagMap::ShouldWriteTag(const CTag* tag, int32_t allMetadata, bool exifJpeg) const
{
    if (!tag) return false;
    if (allMetadata != 0) return true;
    switch (tag->GetId()) {
    case kTagSoftware:
    case kTagDateTime:
    case kTagCopyright:
    case kTagIccProfile:
        return true;
    case kTagExifVersion:
        return exifJpeg;
    case kTagExifColorSpace:
        return exifJpeg && GetTag(kTagIccProfile) != nullptr;
    default:
        return false;
    }
}

void CTagMap::PrepareExifForSave(int32_t colorType)
{
    if (HasGroup(kTagGroupExif) || HasGroup(kTagGroupGps)) {
        if (!GetTag(kTagExifVersion)) SetTag(kTagExifVersion, "0220", 4, kTagTypeByte);
        // Grey (8) counts as uncalibrated without a look at the profile; true colour does so only
        // with a profile that is not sRGB, and otherwise ColorSpace stays as it was.
        bool uncalibrated = colorType != kTrueColor;
        if (const CTag* profile = GetTag(kTagIccProfile); profile && !uncalibrated)
            uncalibrated = IsNonSRGBColorProfile(profile->GetBytes());
        if (uncalibrated)
            SetTag(kTagExifColorSpace, &kColorSpaceUncalibrated, sizeof kColorSpaceUncalibrated, kTagTypeUnsignedShort);
    }
    if (HasGroup(kTagGroupIptc) && !GetTag(kTagIptcRecordVersion)) {
        static constexpr uint8_t kRecordVersion[] = {0x00, 0x04};
        SetTag(kTagIptcRecordVersion, kRecordVersion, sizeof kRecordVersion, kTagTypeByte);
    }
}

} // namespace Vantor
