// CTagMap: the metadata of one image file or one save, by tag id (ascending), each id holding one or
// more values in the order they were added.
//
// Catalogued ids take the catalogue's type and are cut to its maximum count; ids that are not
// repeatable keep one value, which a new store replaces. Copying a map shares its value objects;
// a store into a value that another holder shares replaces it with a fresh value instead of
// changing it under that holder. One owner at a time; no lock.
#pragma once

#include "engine/bitmapio/Tag.h"

#include <ctime>
#include <map>
#include <span>
#include <vector>

namespace Vantor {

class CTagMap {
public:
    using CValues = std::vector<CSmartPtr<CTag>>;
    using CEntries = std::map<uint32_t, CValues>;

    // The first value of the id, or null.
    CTag* GetTag(uint32_t id) const;
    // Every value of the id in the order they were added; empty when it has none.
    std::span<const CSmartPtr<CTag>> GetTags(uint32_t id) const;

    // Readers' store: a value of a catalogued id that is not repeatable replaces the id's first
    // value; any other is appended. Null is ignored.
    void AddTag(CSmartPtr<CTag> tag);
    // Stores raw bytes. False when nothing could be stored (a type code outside 1 to 7).
    bool SetTag(uint32_t id, const void* data, size_t size, int32_t type);
    // Stores the text without its terminator, as the id's catalogue type (text when not catalogued).
    bool SetStringTag(uint32_t id, const char* text);
    // Stores the local time as "YYYY:MM:DD HH:MM:SS".
    bool SetDateTimeTag(uint32_t id, std::time_t time);
    bool SetDateTimeTagToNow(uint32_t id);

    // Removes every value of the id; true when there were any.
    bool Erase(uint32_t id);
    // The ids from first to last inclusive, sharing their values.
    CTagMap ExtractRange(uint32_t first, uint32_t last) const;
    // IPTC: whether the map's IPTC block is not empty; other groups: whether any id of the group
    // is present.
    bool HasGroup(uint16_t group) const;

    // Whether a writer keeps a value: every one when the all-metadata value is not 0, else only
    // Software, DateTime, Copyright and the ICC profile, and for EXIF in JPEG files ExifVersion and
    // (with an ICC profile) ColorSpace.
    bool ShouldWriteTag(const CTag* tag, int32_t allMetadata, bool exifJpeg) const;
    // Completes EXIF and IPTC before a save of the colour type (16 true colour, 8 grey, ...): an
    // ExifVersion, ColorSpace uncalibrated when the picture is not sRGB, an IPTC record version.
    void PrepareExifForSave(int32_t colorType);

    bool IsEmpty() const { return m_entries.empty(); }
    const CEntries& GetEntries() const { return m_entries; }
    CEntries::const_iterator begin() const { return m_entries.begin(); }
    CEntries::const_iterator end() const { return m_entries.end(); }

private:
    CEntries m_entries;
};

} // namespace Vantor
