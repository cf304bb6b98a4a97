// Metadata values of an image file: one TIFF, EXIF, GPS or IPTC field each.
//
// A tag id (CTagKey) is group << 16 | number; groups 0 main TIFF directory, 1 IPTC (number =
// record << 8 | dataset), 2 EXIF, 3 GPS. A value (CTag) keeps its id and its elements in machine
// byte order; its class follows the type code's low 4 bits (1 text, 2 bytes, 3 unsigned 16-bit,
// 4 unsigned 32-bit, 5 unsigned rational, 6 signed 32-bit, 7 signed rational). Values are reference
// counted and may be shared between maps; SetData changes a value in place, so a map that changes a
// value it shares first makes its own copy (CTagMap does).
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Vantor {

// Type codes: the class in the low 4 bits, catalogue flags above.
constexpr int32_t kTagTypeString = 1;
constexpr int32_t kTagTypeByte = 2;
constexpr int32_t kTagTypeUnsignedShort = 3;
constexpr int32_t kTagTypeUnsignedLong = 4;
constexpr int32_t kTagTypeUnsignedRational = 5;
constexpr int32_t kTagTypeSignedLong = 6;
constexpr int32_t kTagTypeSignedRational = 7;
constexpr int32_t kTagTypeMask = 0xF;
constexpr int32_t kTagRepeatable = 0x100; // several values may share the id
constexpr int32_t kTagShowAsText = 0x200; // byte values are shown as text
constexpr int32_t kTagShowAsHex = 0x400;  // byte values are shown as hexadecimal

// Bytes per element of a type code's class; 0 for codes outside 1 to 7.
size_t GetTagElementSize(int32_t type);

constexpr uint16_t kTagGroupTiff = 0;
constexpr uint16_t kTagGroupIptc = 1;
constexpr uint16_t kTagGroupExif = 2;
constexpr uint16_t kTagGroupGps = 3;

constexpr uint32_t MakeTagId(uint16_t group, uint16_t number) { return uint32_t(group) << 16 | number; }
constexpr uint32_t MakeIptcTagId(uint8_t record, uint8_t dataset)
{
    return MakeTagId(kTagGroupIptc, uint16_t(record << 8 | dataset));
}

// Ids the engine itself reads or writes.
constexpr uint32_t kTagSoftware = 305;
constexpr uint32_t kTagDateTime = 306;
constexpr uint32_t kTagXmpPacket = 700;
constexpr uint32_t kTagCopyright = 33432;
constexpr uint32_t kTagIccProfile = 34675;
constexpr uint32_t kTagExifVersion = MakeTagId(kTagGroupExif, 0x9000);
constexpr uint32_t kTagExifMakerNote = MakeTagId(kTagGroupExif, 0x927C);
constexpr uint32_t kTagExifColorSpace = MakeTagId(kTagGroupExif, 0xA001);
constexpr uint32_t kTagIptcRecordVersion = MakeIptcTagId(2, 0);

class CTagKey {
public:
    CTagKey(uint32_t id) : m_id(id) {}

    uint32_t GetId() const { return m_id; }
    uint16_t GetGroup() const { return uint16_t(m_id >> 16); }
    uint16_t GetNumber() const { return uint16_t(m_id); }

    // "TIFF:306", "IPTC:2:25", "EXIF:36864", "EXIF-GPS:2"; another group by its number: "7:1".
    std::string GetText() const;

private:
    uint32_t m_id;
};

struct CUnsignedRational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

struct CSignedRational {
    int32_t numerator = 0;
    int32_t denominator = 0;
};

class CTag : public CRefCount {
public:
    // A value of the class of the type code's low 4 bits holding the bytes (SetData); null for
    // codes whose low 4 bits are not 1 to 7.
    static CSmartPtr<CTag> Create(int32_t type, uint32_t id, const void* data, size_t size);

    explicit CTag(uint32_t id) : m_id(id) {}
    CTag(const CTag&) = delete;
    CTag& operator=(const CTag&) = delete;
    ~CTag() override = default;

    uint32_t GetId() const { return m_id; }

    virtual int32_t GetType() const = 0;
    virtual size_t GetSize() const = 0;  // bytes
    virtual size_t GetCount() const = 0; // elements
    virtual const void* GetData() const = 0;
    // Text: the bytes become the text as they stand. Arrays: as many elements as hold the bytes,
    // a partly covered last element filled with zeros; 0 bytes empty the value.
    virtual void SetData(const void* data, size_t size) = 0;
    // The value for display, UTF-8.
    virtual std::string GetText() const = 0;

    std::span<const uint8_t> GetBytes() const
    {
        return {static_cast<const uint8_t*>(GetData()), GetData() ? GetSize() : 0};
    }

    // The catalogue's display name of the id (the language's text); "" for ids not catalogued.
    std::string GetDisplayName() const;

private:
    const uint32_t m_id;
};

class CTagString : public CTag {
public:
    using CTag::CTag;

    int32_t GetType() const override { return kTagTypeString; }
    size_t GetSize() const override { return m_text.size(); }
    size_t GetCount() const override { return m_text.size(); }
    const void* GetData() const override { return m_text.data(); }
    void SetData(const void* data, size_t size) override;
    // The text up to its first zero character.
    std::string GetText() const override;

private:
    std::string m_text; // as given, with a terminating zero when the source had one
};

template <class T, int32_t Type>
class CTagArray : public CTag {
public:
    using CTag::CTag;

    int32_t GetType() const override { return Type; }
    size_t GetSize() const override { return m_items.size() * sizeof(T); }
    size_t GetCount() const override { return m_items.size(); }
    const void* GetData() const override { return m_items.empty() ? nullptr : m_items.data(); }
    void SetData(const void* data, size_t size) override;
    // The elements joined by ", ".
    std::string GetText() const override;

    std::span<const T> GetItems() const { return m_items; }

private:
    std::vector<T> m_items;
};

class CTagByte : public CTagArray<uint8_t, kTagTypeByte> {
public:
    using CTagArray::CTagArray;
    // Catalogued ids may ask for the bytes as text or as hexadecimal.
    std::string GetText() const override;
};

using CTagUnsignedShort = CTagArray<uint16_t, kTagTypeUnsignedShort>;
using CTagUnsignedLong = CTagArray<uint32_t, kTagTypeUnsignedLong>;
using CTagUnsignedRational = CTagArray<CUnsignedRational, kTagTypeUnsignedRational>;
using CTagSignedLong = CTagArray<int32_t, kTagTypeSignedLong>;
using CTagSignedRational = CTagArray<CSignedRational, kTagTypeSignedRational>;

extern template class CTagArray<uint8_t, kTagTypeByte>;
extern template class CTagArray<uint16_t, kTagTypeUnsignedShort>;
extern template class CTagArray<uint32_t, kTagTypeUnsignedLong>;
extern template class CTagArray<CUnsignedRational, kTagTypeUnsignedRational>;
extern template class CTagArray<int32_t, kTagTypeSignedLong>;
extern template class CTagArray<CSignedRational, kTagTypeSignedRational>;

} // namespace Vantor
