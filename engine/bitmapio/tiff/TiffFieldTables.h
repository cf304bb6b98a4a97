// The field tables of the two private sub-directories a TIFF main directory points to: EXIF (tag
// 34665, tag map group 2) and GPS (tag 34853, group 3), and CPrivateDataSubDirectoryInfo, a table's
// working copy with its index from tag number to entry.
//
// An entry says which TIFF type and count a field has; only fields of the table are read into a
// tag map or written from one. PixelXDimension and PixelYDimension have a LONG and a SHORT entry;
// the index holds the first entry of each tag.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace Vantor::BitmapIOInternal {

inline constexpr uint32_t kTiffTagExifPointer = 34665;
inline constexpr uint32_t kTiffTagGpsPointer = 34853;

// TIFF field types.
enum : uint32_t {
    kTiffByte = 1,
    kTiffAscii = 2,
    kTiffShort = 3,
    kTiffLong = 4,
    kTiffRational = 5,
    kTiffUndefined = 7,
    kTiffSignedRational = 10,
};

inline constexpr int16_t kTiffAnyCount = -1;

struct CTiffFieldInfo {
    uint32_t tag;
    int16_t readCount;  // kTiffAnyCount: any
    int16_t writeCount;
    uint32_t type;
    uint16_t fieldBit;  // distinct within a table, below 128
    uint8_t okToChange;
    uint8_t passCount;
    const char* name;
};

// The table of the pointer tag with its entry count and tag map group; empty and group 0 for
// other tags.
std::span<const CTiffFieldInfo> GetTiffSubDirectoryTable(uint32_t pointerTag, uint16_t& group);

class CPrivateDataSubDirectoryInfo {
public:
    explicit CPrivateDataSubDirectoryInfo(uint32_t pointerTag);

    uint16_t GetGroup() const { return m_group; }
    // The real entries (the sentinel that ends the copy not included).
    std::span<const CTiffFieldInfo> GetFields() const { return {m_fields.data(), m_fields.size() - 1}; }
    // The first entry of the tag, or null.
    const CTiffFieldInfo* FindField(uint32_t tag) const;
    // The entry of the tag with that TIFF type, or null.
    const CTiffFieldInfo* FindField(uint32_t tag, uint32_t type) const;

private:
    uint16_t m_group = 0;
    std::vector<CTiffFieldInfo> m_fields; // the table, every pass-count byte 3, then the sentinel
    std::unordered_map<uint32_t, size_t> m_index;
};

} // namespace Vantor::BitmapIOInternal
