// The private sub-directories (EXIF, GPS) of a TIFF file, read and written by field table.
//
// libtiff hands rational values only as floating-point numbers, so the directories are coded here
// from the file's bytes: exact rationals, every offset and count checked against the file.
#include "engine/bitmapio/tiff/TiffFieldTables.h"
#include "engine/bitmapio/tiff/TiffFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint64_t kMaxFieldBytes = 64u << 20;
constexpr uint64_t kMaxEntries = 4096;

// Bytes of one element, and of the unit swapped between byte orders; 0 for types the tag map
// cannot hold.
uint32_t ElementSize(uint32_t type)
{
    switch (type) {
    case kTiffByte:
    case kTiffAscii:
    case kTiffUndefined: return 1;
    case kTiffShort: return 2;
    case kTiffLong: return 4;
    case kTiffRational:
    case kTiffSignedRational: return 8;
    default: return 0;
    }
}

uint32_t SwapUnit(uint32_t type)
{
    return type == kTiffRational || type == kTiffSignedRational ? 4 : ElementSize(type);
}

void SwapUnits(uint8_t* bytes, size_t size, uint32_t unit)
{
    if (unit < 2) return;
    for (size_t i = 0; i + unit <= size; i += unit) std::reverse(bytes + i, bytes + i + unit);
}

class CByteReader {
public:
    CByteReader(const uint8_t* bytes, bool swap) : m_bytes(bytes), m_swap(swap) {}
    uint64_t Get(size_t at, size_t size) const
    {
        uint8_t buffer[8] = {};
        std::memcpy(buffer, m_bytes + at, size);
        if (m_swap) std::reverse(buffer, buffer + size);
        uint64_t value = 0;
        switch (size) {
        case 2: { uint16_t v; std::memcpy(&v, buffer, 2); value = v; break; }
        case 4: { uint32_t v; std::memcpy(&v, buffer, 4); value = v; break; }
        default: std::memcpy(&value, buffer, 8); break;
        }
        return value;
    }

private:
    const uint8_t* m_bytes;
    bool m_swap;
};

bool MachineIsBigEndian()
{
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

class CByteWriter {
public:
    explicit CByteWriter(bool swap) : m_swap(swap) {}
    void Put(uint64_t value, size_t size)
    {
        uint8_t buffer[8];
        switch (size) {
        case 2: { const uint16_t v = uint16_t(value); std::memcpy(buffer, &v, 2); break; }
        case 4: { const uint32_t v = uint32_t(value); std::memcpy(buffer, &v, 4); break; }
        default: std::memcpy(buffer, &value, 8); break;
        }
        if (m_swap) std::reverse(buffer, buffer + size);
        bytes.insert(bytes.end(), buffer, buffer + size);
    }
    void PutAt(size_t at, uint64_t value, size_t size)
    {
        CByteWriter part(m_swap);
        part.Put(value, size);
        std::memcpy(bytes.data() + at, part.bytes.data(), size);
    }

    std::vector<uint8_t> bytes;

private:
    bool m_swap;
};

} // namespace

ESubDirectoryRead CTiffFile::ReadSubDirectory(uint64_t offset, const CPrivateDataSubDirectoryInfo& info,
                                               ITiffFieldFunctor& functor)
{
    CCallGuard guard(*this);
    if (!m_tiff || offset == 0) return ESubDirectoryRead::BeyondFile;
    const bool big = TIFFIsBigTIFF(m_tiff);
    const bool swap = bool(TIFFIsBigEndian(m_tiff)) != MachineIsBigEndian();
    const size_t countSize = big ? 8 : 2, entrySize = big ? 20 : 12, valueSize = big ? 8 : 4;
    const uint64_t fileSize = GetFileSize();

    uint8_t countBytes[8];
    if (offset >= fileSize || countSize > fileSize - offset || !ReadBytes(offset, {countBytes, countSize}))
        return ESubDirectoryRead::BeyondFile;
    const uint64_t entries = CByteReader(countBytes, swap).Get(0, countSize);
    if (entries > kMaxEntries || entries * entrySize > fileSize - offset - countSize)
        return ESubDirectoryRead::BeyondFile;
    std::vector<uint8_t> table(size_t(entries * entrySize));
    if (!ReadBytes(offset + countSize, table)) return ESubDirectoryRead::BeyondFile;

    const CByteReader reader(table.data(), swap);
    ESubDirectoryRead result = ESubDirectoryRead::Whole;
    uint64_t budget = fileSize; // the values read from outside the table, all entries together
    std::vector<uint8_t> values;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = i * entrySize;
        const uint32_t tag = uint32_t(reader.Get(at, 2));
        const uint32_t type = uint32_t(reader.Get(at + 2, 2));
        const uint64_t count = reader.Get(at + 4, big ? 8 : 4);
        const uint32_t size = ElementSize(type);
        if (!info.FindField(tag) || size == 0 || count == 0) continue;
        const size_t valueAt = at + 4 + (big ? 8 : 4);
        const uint64_t where = reader.Get(valueAt, valueSize);
        // count <= fileSize is checked first, so the products cannot wrap.
        const bool inEntry = count <= valueSize && count * size <= valueSize;
        if (!inEntry && (count > fileSize || count > UINT32_MAX || count * size > std::min(kMaxFieldBytes, budget) ||
                         where > fileSize || count * size > fileSize - where)) {
            result = ESubDirectoryRead::FieldsBeyondFile;
            continue;
        }
        const uint64_t bytes = count * size;
        values.resize(size_t(bytes));
        if (inEntry) {
            std::memcpy(values.data(), table.data() + valueAt, size_t(bytes));
        } else {
            budget -= bytes;
            if (!ReadBytes(where, values)) {
                result = ESubDirectoryRead::FieldsBeyondFile;
                continue;
            }
        }
        if (swap) SwapUnits(values.data(), values.size(), SwapUnit(type));
        CTiffFieldArguments arguments{type, uint32_t(count), values.data()};
        functor.Call(int(tag), arguments);
    }
    return result;
}

uint64_t CTiffFile::WriteSubDirectory(const CPrivateDataSubDirectoryInfo& info, const std::bitset<128>& fieldBits,
                                      ITiffFieldFunctor& functor)
{
    CCallGuard guard(*this);
    if (!m_tiff || !m_writing) return 0;
    const bool big = TIFFIsBigTIFF(m_tiff);
    const bool swap = bool(TIFFIsBigEndian(m_tiff)) != MachineIsBigEndian();
    const size_t countSize = big ? 8 : 2, entrySize = big ? 20 : 12, valueSize = big ? 8 : 4;

    struct SField {
        uint32_t tag, type, count;
        std::vector<uint8_t> bytes; // in the file's byte order
    };
    std::vector<SField> fields;
    for (const CTiffFieldInfo& entry : info.GetFields()) {
        if (entry.fieldBit >= 128 || !fieldBits.test(entry.fieldBit)) continue;
        CTiffFieldArguments arguments{entry.type, 0, nullptr};
        if (functor.Call(int(entry.tag), arguments) != 1 || arguments.count == 0 || !arguments.values) continue;
        const uint32_t size = ElementSize(entry.type);
        const uint64_t bytes = uint64_t(arguments.count) * size;
        if (size == 0 || bytes > kMaxFieldBytes) continue;
        SField field{entry.tag, entry.type, arguments.count, {}};
        const auto* data = static_cast<const uint8_t*>(arguments.values);
        field.bytes.assign(data, data + bytes);
        if (swap) SwapUnits(field.bytes.data(), field.bytes.size(), SwapUnit(entry.type));
        fields.push_back(std::move(field));
    }
    if (fields.empty()) return 0;
    std::stable_sort(fields.begin(), fields.end(), [](const SField& a, const SField& b) { return a.tag < b.tag; });

    const uint64_t end = GetFileSize();
    const uint64_t base = end + (end & 1);
    const size_t tableSize = countSize + fields.size() * entrySize + valueSize;
    CByteWriter out(swap);
    out.Put(fields.size(), countSize);
    std::vector<uint8_t> data; // the values that do not fit their entry, each at an even offset
    for (const SField& field : fields) {
        out.Put(field.tag, 2);
        out.Put(field.type, 2);
        out.Put(field.count, big ? 8 : 4);
        if (field.bytes.size() <= valueSize) {
            out.bytes.insert(out.bytes.end(), field.bytes.begin(), field.bytes.end());
            out.bytes.resize(out.bytes.size() + valueSize - field.bytes.size(), 0);
        } else {
            out.Put(base + tableSize + data.size(), valueSize);
            data.insert(data.end(), field.bytes.begin(), field.bytes.end());
            if (data.size() & 1) data.push_back(0);
        }
    }
    out.Put(0, valueSize); // no next directory
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
    const uint64_t offset = AppendBytes(out.bytes);
    return offset == base ? offset : 0;
}

} // namespace Vantor::BitmapIOInternal
