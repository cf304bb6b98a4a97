/*
 * Converts between the APP1 data of an EXIF block and a flat list of entries, in both directions.
 * Parsing checks the identifier and the header, then makes up to three directory passes with one
 * reader, whose budget for values they share; the main directory comes first because it yields the
 * offsets of the other two. Building lays out all directory tables before it writes any, so that
 * pointers can be filled in, and appends longer values behind the tables. Offsets in the block
 * count from the byte after the six-byte identifier.
 */
#include "platform/rasterfiles/ExifBlock.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform {

namespace {

// Parsing swaps bytes only for big-endian blocks and building copies values as they are; on a
// big-endian machine both would give wrong numbers.
static_assert(std::endian::native == std::endian::little, "values are kept and written little-endian");

constexpr uint16_t kExifPointer = 0x8769;
constexpr uint16_t kGpsPointer = 0x8825;
constexpr size_t kTiffStart = sizeof kExifIdentifier;

class CTiffReader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader.
    CTiffReader(std::span<const uint8_t> tiff, bool bigEndian) : m_tiff(tiff), m_big(bigEndian), m_budget(tiff.size())
    {
    }

    bool U16(uint64_t at, uint16_t& v) const
    {
        // The position is 64-bit, so the sum cannot wrap even for an offset near 4 GB plus 65535
        // entries. On false, v is left as it was.
        if (at + 2 > m_tiff.size()) return false;
        const uint8_t* p = m_tiff.data() + at;
        v = m_big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
        return true;
    }
    bool U32(uint64_t at, uint32_t& v) const
    {
        if (at + 4 > m_tiff.size()) return false;
        const uint8_t* p = m_tiff.data() + at;
        // Widened before the shift: a byte of 0x80 or more moved up by 24 would not fit a signed
        // int.
        v = m_big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                  : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        return true;
    }

    // Reads the directory at the offset; the offsets of the EXIF and GPS directories it points to.
    // The values kept from outside their entries never add up to more than the block: entries
    // that point at the same bytes over and over are dropped once it is used up.
    void ReadDirectory(uint32_t offset, EExifDirectory directory, std::vector<SExifEntry>& entries,
                       uint32_t& exifOffset, uint32_t& gpsOffset)
    {
        uint16_t count = 0;
        if (!U16(offset, count)) return;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = uint64_t(offset) + 2 + uint64_t(i) * 12;
            SExifEntry entry;
            entry.directory = directory;
            uint32_t place = 0;
            // A table that runs past the end of the block ends here; the entries before the cut
            // stay in the list.
            if (!U16(at, entry.tag) || !U16(at + 2, entry.type) || !U32(at + 4, entry.count) || !U32(at + 8, place))
                return;
            const uint32_t size = GetExifTypeSize(entry.type);
            if (size == 0) continue;
            // 64-bit, as a count of up to 2^32 - 1 times 8 would wrap in 32 bits and slip past the
            // bounds check below.
            const uint64_t bytes = uint64_t(entry.count) * size;
            // A value of up to four bytes sits in the entry itself; a longer one lies at the
            // offset stored there. Two shorts (4 bytes) are inline, three shorts (6 bytes) are
            // not.
            const uint64_t start = bytes <= 4 ? at + 8 : place;
            if (start + bytes > m_tiff.size()) continue;
            // Pointers are taken out of the list, even malformed ones: their offsets hold only for
            // this block, and building makes new ones.
            if (directory == EExifDirectory::Main && (entry.tag == kExifPointer || entry.tag == kGpsPointer)) {
                if (entry.count == 1 && (entry.type == kExifLong || entry.type == 13)) // 13: IFD
                    (entry.tag == kExifPointer ? exifOffset : gpsOffset) = place;
                continue;
            }
            if (bytes > 4) {
                // Skips the entry but goes on, as a later, smaller value may still fit. In a
                // 100-byte block, two entries sharing the same 60 bytes keep the first and drop
                // the second, since only 40 are left.
                if (bytes > m_budget) continue;
                m_budget -= bytes;
            }
            entry.value.assign(m_tiff.begin() + ptrdiff_t(start), m_tiff.begin() + ptrdiff_t(start + bytes));
            // Elements to machine order; rationals as two 32-bit halves.
            const uint32_t swap = size == 8 && entry.type != kExifDouble ? 4 : size;
            if (m_big && swap > 1)
                for (size_t e = 0; e + swap <= entry.value.size(); e += swap)
                    std::reverse(entry.value.begin() + ptrdiff_t(e), entry.value.begin() + ptrdiff_t(e + swap));
            entries.push_back(std::move(entry));
        }
    }

private:
    std::span<const uint8_t> m_tiff;
    bool m_big;
    uint64_t m_budget; // bytes the entries' values may still take from outside the entries
};

// Overwrites bytes that must exist already; the vector is not grown.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

uint32_t GetExifTypeSize(uint16_t type)
{
    switch (type) {
    case kExifByte:
    case kExifAscii:
    case kExifSignedByte:
    case kExifUndefined: return 1;
    case kExifShort:
    case kExifSignedShort: return 2;
    case kExifLong:
    case kExifSignedLong:
    case kExifFloat: return 4;
    case kExifRational:
    case kExifSignedRational:
    case kExifDouble: return 8;
    // Zero makes the parser skip an entry and the builder leave it out.
    default: return 0;
    }
}

// Appends to entries without clearing what the caller has in it.
bool ParseExifBlock(std::span<const uint8_t> data, std::vector<SExifEntry>& entries)
{
    if (data.size() < kTiffStart + 8 || std::memcmp(data.data(), kExifIdentifier, kTiffStart) != 0) return false;
    const std::span<const uint8_t> tiff = data.subspan(kTiffStart);
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return false;
    CTiffReader reader(tiff, big);
    uint16_t magic = 0;
    uint32_t first = 0;
    // The 42 is read in the order the two letters announced, so a block whose mark and byte order
    // disagree fails here.
    if (!reader.U16(2, magic) || magic != 42 || !reader.U32(4, first)) return false;
    // Zero stands for no pointer found. The unused variable stays zero, as only the main
    // directory's pass sets offsets.
    uint32_t exifOffset = 0, gpsOffset = 0, unused = 0;
    reader.ReadDirectory(first, EExifDirectory::Main, entries, exifOffset, gpsOffset);
    // Each directory is read once, also when the pointers meet.
    if (exifOffset && exifOffset != first) reader.ReadDirectory(exifOffset, EExifDirectory::Exif, entries, unused, unused);
    if (gpsOffset && gpsOffset != first && gpsOffset != exifOffset)
        reader.ReadDirectory(gpsOffset, EExifDirectory::Gps, entries, unused, unused);
    return true;
}

std::vector<uint8_t> BuildExifBlock(std::span<const SExifEntry> entries)
{
    std::vector<const SExifEntry*> lists[3];
    for (const SExifEntry& entry : entries) {
        const uint32_t size = GetExifTypeSize(entry.type);
        if (size == 0 || entry.value.size() != uint64_t(entry.count) * size) continue;
        // The enum's values index the three lists: 0 main, 1 EXIF, 2 GPS. The lists point into the
        // caller's entries.
        lists[int(entry.directory)].push_back(&entry);
    }
    for (auto& list : lists)
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->tag < b->tag; });
    const bool exif = !lists[1].empty(), gps = !lists[2].empty();
    // Main directory: its entries and the pointers.
    size_t counts[3] = {lists[0].size() + exif + gps, lists[1].size(), lists[2].size()};
    size_t offsets[3];
    size_t at = 8;
    for (int d = 0; d < 3; ++d) {
        offsets[d] = at;
        // A table takes 2 bytes for its count, 12 for each entry and 4 for the next directory's
        // offset. With two main entries and three EXIF entries, main starts at 8, EXIF at 8 + 30 =
        // 38, and values at 38 + 42 = 80. The main table is there even when empty, because the
        // header points to it.
        if (d == 0 || counts[d]) at += 2 + counts[d] * 12 + 4;
    }
    // The zeros also end each table with a next offset of 0 and pad values shorter than four
    // bytes.
    std::vector<uint8_t> tiff(at, 0);
    tiff[0] = tiff[1] = 'I';
    Put16(tiff, 2, 42);
    Put32(tiff, 4, uint32_t(offsets[0]));
    for (int d = 0; d < 3; ++d) {
        if (d > 0 && !counts[d]) continue;
        // Entries go in tag order: the pointers (0x8769, 0x8825) among the main entries.
        std::vector<SExifEntry> pointers;
        std::vector<const SExifEntry*> list = lists[d];
        if (d == 0) {
            if (exif) pointers.push_back({EExifDirectory::Main, kExifPointer, kExifLong, 1, {}});
            if (gps) pointers.push_back({EExifDirectory::Main, kGpsPointer, kExifLong, 1, {}});
            // Addresses are taken only after both pointers are in, since a push_back could move
            // the first.
            for (const SExifEntry& p : pointers) list.push_back(&p);
            std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->tag < b->tag; });
        }
        size_t entryAt = offsets[d];
        Put16(tiff, entryAt, uint16_t(list.size()));
        entryAt += 2;
        for (const SExifEntry* entry : list) {
            Put16(tiff, entryAt, entry->tag);
            Put16(tiff, entryAt + 2, entry->type);
            Put32(tiff, entryAt + 4, entry->count);
            if (d == 0 && entry->value.empty() && (entry->tag == kExifPointer || entry->tag == kGpsPointer)) {
                Put32(tiff, entryAt + 8, uint32_t(offsets[entry->tag == kExifPointer ? 1 : 2]));
            } else {
                // Machine order is little-endian here, as the block.
                std::vector<uint8_t>& target = tiff;
                size_t valueAt = entryAt + 8;
                if (entry->value.size() > 4) {
                    valueAt = target.size();
                    Put32(target, entryAt + 8, uint32_t(valueAt));
                    // An odd size is padded by one byte, so that each value starts at an even
                    // offset: 5 bytes take 6. Growing may move the storage, so the copy below asks
                    // for data() again.
                    target.resize(target.size() + entry->value.size() + (entry->value.size() & 1));
                }
                std::memcpy(target.data() + valueAt, entry->value.data(), entry->value.size());
            }
            entryAt += 12;
        }
    }
    std::vector<uint8_t> block(kTiffStart + tiff.size());
    std::memcpy(block.data(), kExifIdentifier, kTiffStart);
    std::memcpy(block.data() + kTiffStart, tiff.data(), tiff.size());
    return block;
}

} // namespace Platform
