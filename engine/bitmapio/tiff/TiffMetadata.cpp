/*
 * Moves metadata between an open TIFF file and a tag map, in both directions. Reading asks libtiff
 * for the main tags itself, but a sub-directory is read through a functor that receives one field
 * at a time and files it under the group of its pointer tag. Writing a sub-directory takes two
 * passes over the same map: one collects the bits of the fields that can be written, the next
 * hands out their values. Both passes go through the same conversion, so a field announced in the
 * first can be supplied in the second. The counted-field helpers are shared by the byte tags and
 * the IPTC block.
 */
#include "engine/bitmapio/tiff/TiffMetadata.h"

#include "engine/bitmapio/tiff/TiffLibrary.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/IptcBlock.h"
#include "engine/bitmapio/TagCatalogue.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/Error.h"

#include <cstring>
#include <limits>
#include <utility>

namespace Vantor::BitmapIOInternal {

namespace {

// A tag map placeholder for a pointer until its directory is written.
constexpr uint64_t kPointerPlaceholder = 8;

bool IsIntegerCode(int32_t code)
{
    return code == kTagTypeUnsignedShort || code == kTagTypeUnsignedLong || code == kTagTypeSignedLong;
}

// The integer elements of a value of class 3, 4 or 6.
std::vector<int64_t> IntegerItems(const CTag& tag)
{
    // A tag of another class leaves the list empty, which ConvertTagForField treats as not
    // convertible.
    std::vector<int64_t> items;
    if (const auto* shorts = dynamic_cast<const CTagUnsignedShort*>(&tag))
        for (uint16_t v : shorts->GetItems()) items.push_back(v);
    else if (const auto* longs = dynamic_cast<const CTagUnsignedLong*>(&tag))
        for (uint32_t v : longs->GetItems()) items.push_back(v);
    else if (const auto* signedLongs = dynamic_cast<const CTagSignedLong*>(&tag))
        for (int32_t v : signedLongs->GetItems()) items.push_back(v);
    return items;
}

// Everything but kTiffShort is read as four unsigned bytes, so the caller must admit only SHORT
// and LONG. The reader's Call does so through IsIntegerCode, since GetTagTypeOfTiffType yields no
// signed long.
std::vector<int64_t> IntegerItems(const void* values, uint32_t count, uint32_t tiffType)
{
    std::vector<int64_t> items(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (tiffType == kTiffShort) {
            uint16_t v;
            // Copied rather than read through a cast pointer, so the values need no particular
            // alignment.
            std::memcpy(&v, static_cast<const uint8_t*>(values) + i * 2, 2);
            items[i] = v;
        } else {
            uint32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(values) + i * 4, 4);
            items[i] = v;
        }
    }
    return items;
}

// The items as 16-bit (code 3) or 32-bit (code 4) values; false when one does not fit.
bool PackIntegers(const std::vector<int64_t>& items, int32_t code, std::vector<uint8_t>& bytes)
{
    const int64_t limit = code == kTagTypeUnsignedShort ? 0xFFFF : int64_t(std::numeric_limits<uint32_t>::max());
    bytes.clear();
    for (int64_t v : items) {
        // Refuses rather than truncates: 65536 for code 3 would otherwise become 0. On false the
        // bytes hold only the items before the bad one and must not be used.
        if (v < 0 || v > limit) return false;
        if (code == kTagTypeUnsignedShort) {
            const uint16_t s = uint16_t(v);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&s), reinterpret_cast<const uint8_t*>(&s) + 2);
        } else {
            const uint32_t l = uint32_t(v);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&l), reinterpret_cast<const uint8_t*>(&l) + 4);
        }
    }
    return true;
}

// A counted field (BYTE, UNDEFINED) of libtiff: its count and data.
bool GetCountedField(CTiffFile& file, const TIFFField* field, uint32_t tag, uint32_t& count, const void*& data)
{
    // Cleared first so that a successful call that sets no pointer is still recognised as having
    // no data.
    data = nullptr;
    // libtiff writes the count through a pointer whose width depends on the field: 32 bits for
    // TIFF_VARIABLE2, 16 bits here otherwise. Passing the wrong width through varargs would leave
    // part of the count unset or write past it.
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) return file.GetField(tag, &count, &data) && data;
    uint16_t shortCount = 0;
    if (!file.GetField(tag, &shortCount, &data) || !data) return false;
    count = shortCount;
    return true;
}

bool SetCountedField(CTiffFile& file, const TIFFField* field, uint32_t tag, size_t count, const void* data)
{
    if (TIFFFieldWriteCount(field) == TIFF_VARIABLE2) {
        if (count > std::numeric_limits<uint32_t>::max()) return false;
        return file.SetField(tag, uint32_t(count), data);
    }
    // A count of 70000 would arrive as 4464 in 16 bits and silently shorten the data, so it is
    // refused.
    if (count > 0xFFFF) return false;
    return file.SetField(tag, int(count), data); // a 16-bit count travels as int through varargs
}

} // namespace

int32_t GetTagTypeOfTiffType(uint32_t tiffType)
{
    switch (tiffType) {
    case kTiffByte:
    case kTiffUndefined: return kTagTypeByte;
    case kTiffAscii: return kTagTypeString;
    case kTiffShort: return kTagTypeUnsignedShort;
    case kTiffLong: return kTagTypeUnsignedLong;
    case kTiffRational: return kTagTypeUnsignedRational;
    case kTiffSignedRational: return kTagTypeSignedRational;
    // The repeatable flag marks a type without a counterpart; the sub-directory reader tests that
    // bit to skip the field.
    default: return kTagTypeByte | kTagRepeatable;
    }
}

// Reading.

void ReadTiffTag(CTiffFile& file, uint32_t tag, CTagMap& map)
{
    const TIFFField* field = file.FindField(tag);
    if (!field) return;
    const TIFFDataType type = TIFFFieldDataType(field);
    if (type == TIFF_BYTE || type == TIFF_UNDEFINED) {
        uint32_t count = 0;
        const void* data = nullptr;
        // The count serves directly as the size because both types have one-byte elements.
        if (GetCountedField(file, field, tag, count, data) && count > 0) map.SetTag(tag, data, count, kTagTypeByte);
    } else if (type == TIFF_ASCII) {
        const char* text = nullptr;
        // The terminating zero is stored as part of the text, hence the added one.
        if (file.GetField(tag, &text) && text) map.SetTag(tag, text, std::strlen(text) + 1, kTagTypeString);
    }
}

int CPrivateDataSubDirectoryReader::Call(int tag, CTiffFieldArguments& arguments)
{
    const uint32_t id = MakeTagId(GetGroup(), uint16_t(tag));
    const int32_t code = GetTagTypeOfTiffType(arguments.type);
    if (code & kTagRepeatable) return 1; // not a type the map holds
    const size_t bytes = size_t(arguments.count) * GetTagElementSize(code);
    const CTagDescription* known = FindTagDescription(id);
    // A tag the catalogue lacks counts as having the file's own type, so it takes the direct path
    // below.
    const int32_t knownCode = known ? known->type & kTagTypeMask : code;
    // Text and bytes stand in for each other without conversion, as both have one-byte elements;
    // the value keeps the code the file gave it.
    const bool textOrBytes = (code == kTagTypeString || code == kTagTypeByte) &&
                             (knownCode == kTagTypeString || knownCode == kTagTypeByte);
    if (knownCode == code || textOrBytes) {
        m_map.SetTag(id, arguments.values, bytes, code);
        return 1;
    }
    // The catalogue keeps another type: integers are converted when they fit it; any other value
    // keeps its own type rather than have its bytes taken for the catalogue's.
    std::vector<uint8_t> converted;
    // A LONG of 4000 where the catalogue keeps a short is repacked into two bytes; 70000 does not
    // fit and falls through to be stored as a LONG. A signed long is excluded as target because
    // PackIntegers only produces unsigned values.
    if (IsIntegerCode(code) && IsIntegerCode(knownCode) && knownCode != kTagTypeSignedLong &&
        PackIntegers(IntegerItems(arguments.values, arguments.count, arguments.type), knownCode, converted)) {
        m_map.SetTag(id, converted.data(), converted.size(), knownCode);
        return 1;
    }
    m_map.AddTag(CTag::Create(code, id, arguments.values, bytes));
    return 1;
}

ESubDirectoryRead ReadTiffSubDirectory(CTiffFile& file, uint32_t pointerTag, CTagMap& map)
{
    uint64_t offset = 0;
    if (!file.FindField(pointerTag) || !file.GetField(pointerTag, &offset) || offset == 0)
        return ESubDirectoryRead::Whole;
    CPrivateDataSubDirectoryReader reader(pointerTag, map);
    if (reader.GetGroup() == 0) return ESubDirectoryRead::Whole;
    // The reader is passed twice because it plays two parts: it describes the directory's fields
    // and it receives their values.
    return file.ReadSubDirectory(offset, reader, reader);
}

void ReadTiffIptc(CTiffFile& file, CTagMap& map)
{
    const TIFFField* field = file.FindField(kTiffTagIptc);
    if (!field) return;
    uint32_t count = 0;
    const void* data = nullptr;
    if (!GetCountedField(file, field, kTiffTagIptc, count, data) || count == 0) return;
    // The count is in elements of the field's declared type, not in bytes: 10 elements of width 4
    // are a block of 40 bytes.
    const size_t width = size_t(TIFFFieldSetGetSize(field));
    if (width == 0) return;
    ParseIptcRecords({static_cast<const uint8_t*>(data), size_t(count) * width}, map);
}

void ReadTiffMetadata(CTiffFile& file, CTagMap& map, CError& errors)
{
    for (uint32_t tag : kTiffMainMetadataTags) ReadTiffTag(file, tag, map);
    const std::pair<uint32_t, const char*> directories[] = {{kTiffTagGpsPointer, "GPS"}, {kTiffTagExifPointer, "EXIF"}};
    // A directory that fails only adds its warning; the loop goes on to the next one and the IPTC
    // block is still read.
    for (const auto& [pointerTag, name] : directories)
        if (ReadTiffSubDirectory(file, pointerTag, map) != ESubDirectoryRead::Whole)
            errors.AddWarningFormatted(kMessageTiffDirectoryBeyondFile, file.GetFileName(), name);
    ReadTiffIptc(file, map);
}

// Writing.

bool ConvertTagForField(const CTag& tag, const CTiffFieldInfo& entry, std::vector<uint8_t>& bytes, uint32_t& count)
{
    const int32_t code = tag.GetType() & kTagTypeMask;
    const std::span<const uint8_t> raw = tag.GetBytes();
    // Zero stands for a free count; libtiff's markers for variable counts are negative and end up
    // here too.
    const size_t fixed = entry.writeCount > 0 ? size_t(entry.writeCount) : 0;
    bytes.clear();
    switch (entry.type) {
    case kTiffAscii: {
        if (code != kTagTypeString && code != kTagTypeByte) return false;
        size_t length = 0;
        while (length < raw.size() && raw[length] != 0) ++length;
        // One place is kept for the terminating zero: with a fixed count of 5, "abcdef" is written
        // as "abcd" and a zero.
        if (fixed && length > fixed - 1) length = fixed - 1;
        bytes.assign(raw.begin(), raw.begin() + ptrdiff_t(length));
        // Fills up with zeros to the fixed count, or adds just the terminator. An empty text of
        // free length thus still counts one element.
        bytes.resize(fixed ? fixed : length + 1, 0);
        break;
    }
    case kTiffByte:
    case kTiffUndefined:
        if (code != kTagTypeString && code != kTagTypeByte) return false;
        bytes.assign(raw.begin(), raw.end());
        // Tested before the resize, which would otherwise turn a missing value into a field of
        // zeros.
        if (bytes.empty()) return false;
        if (fixed) bytes.resize(fixed, 0);
        break;
    case kTiffShort:
    case kTiffLong: {
        if (!IsIntegerCode(code)) return false;
        std::vector<int64_t> items = IntegerItems(tag);
        if (fixed) {
            // Unlike text and bytes, numbers are not padded, since an added zero would pass for a
            // real value. Surplus items are dropped.
            if (items.size() < fixed) return false;
            items.resize(fixed);
        }
        if (items.empty()) return false;
        if (!PackIntegers(items, entry.type == kTiffShort ? kTagTypeUnsignedShort : kTagTypeUnsignedLong, bytes))
            return false;
        break;
    }
    case kTiffRational:
    case kTiffSignedRational: {
        const int32_t wanted = entry.type == kTiffRational ? kTagTypeUnsignedRational : kTagTypeSignedRational;
        // Rationals are copied as they are, so the signedness must match exactly. Each takes 8
        // bytes: a fixed count of 3 needs at least 24.
        if (code != wanted || raw.empty()) return false;
        if (fixed && raw.size() < fixed * 8) return false;
        bytes.assign(raw.begin(), raw.begin() + ptrdiff_t(fixed ? fixed * 8 : raw.size()));
        break;
    }
    default: return false;
    }
    const size_t width = entry.type == kTiffShort ? 2 : entry.type == kTiffLong ? 4
                         : (entry.type == kTiffRational || entry.type == kTiffSignedRational) ? 8 : 1;
    // The count is in elements: 24 bytes of rationals give 3. A value shorter than one element
    // gives 0 and is refused below.
    count = uint32_t(bytes.size() / width);
    return count > 0;
}

std::bitset<128> CPrivateDataSubDirectoryWriter::CollectFields() const
{
    std::bitset<128> bits;
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    for (const auto& [id, values] : m_map) {
        // Skips ids of other groups, ids without a value and numbers the field table does not
        // know. Only the first value of an id is considered.
        if (CTagKey(id).GetGroup() != GetGroup() || values.empty() || !FindField(CTagKey(id).GetNumber())) continue;
        const CTag& tag = *values.front();
        // The entry of the value's own type first, then any entry it converts to.
        const CTiffFieldInfo* chosen = nullptr;
        for (const CTiffFieldInfo& entry : GetFields()) {
            if (entry.tag != CTagKey(id).GetNumber() || !ConvertTagForField(tag, entry, bytes, count)) continue;
            // The first entry that converts is kept until one of the value's own type turns up. A
            // LONG of 3000 may first settle on a SHORT entry, then move to a LONG entry further
            // on.
            if (!chosen || GetTagTypeOfTiffType(entry.type) == (tag.GetType() & kTagTypeMask)) chosen = &entry;
        }
        if (chosen) bits.set(chosen->fieldBit);
    }
    return bits;
}

int CPrivateDataSubDirectoryWriter::Call(int tag, CTiffFieldArguments& arguments)
{
    const CTag* value = m_map.GetTag(MakeTagId(GetGroup(), uint16_t(tag)));
    // Looked up by type as well as number, because one tag can have several entries in the table.
    const CTiffFieldInfo* entry = FindField(uint32_t(tag), arguments.type);
    uint32_t count = 0;
    if (!value || !entry || !ConvertTagForField(*value, *entry, m_bytes, count)) return 0;
    arguments.count = count;
    // The pointer refers to the member buffer, so it outlives this call but holds only until the
    // next one, which reuses the buffer.
    arguments.values = m_bytes.data();
    return 1;
}

bool WriteTiffTag(CTiffFile& file, uint32_t tag, const CTagMap& map, int32_t allMetadata)
{
    const CTag* value = map.GetTag(tag);
    // A value that is absent or not wanted is no failure; false would make WriteTiffMetadata give
    // up the save.
    if (!value || !map.ShouldWriteTag(value, allMetadata, false)) return true;
    const TIFFField* field = file.FindField(tag);
    if (!field) return true;
    const TIFFDataType type = TIFFFieldDataType(field);
    const std::span<const uint8_t> raw = value->GetBytes();
    if (type == TIFF_ASCII) {
        size_t length = 0;
        while (length < raw.size() && raw[length] != 0) ++length;
        // The copy guarantees a terminating zero, which the raw bytes may lack.
        const std::string text(raw.begin(), raw.begin() + ptrdiff_t(length));
        return file.SetField(tag, text.c_str());
    }
    if (type == TIFF_BYTE || type == TIFF_UNDEFINED) {
        if (raw.empty()) return true;
        return SetCountedField(file, field, tag, raw.size(), raw.data());
    }
    return true;
}

bool SetTiffLongTag(CTiffFile& file, uint32_t tag, uint64_t value)
{
    // The linked libtiff knows both pointer tags as directory offsets of 64 bits.
    return file.SetField(tag, value);
}

uint64_t WriteTiffSubDirectory(CTiffFile& file, uint32_t pointerTag, const CTagMap& groupMap)
{
    CPrivateDataSubDirectoryWriter writer(pointerTag, groupMap);
    if (writer.GetGroup() == 0) return 0;
    const std::bitset<128> bits = writer.CollectFields();
    if (bits.none()) return 0;
    // The bits were collected from the same map the writer answers from, so the map must not
    // change in between.
    return file.WriteSubDirectory(writer, bits, writer);
}

bool WriteTiffIptc(CTiffFile& file, const CTagMap& map, CError& errors)
{
    std::vector<uint8_t> block;
    if (!BuildIptcBlock(map, block, 4)) {
        errors.AddWarning(kMessageInvalidMetadata);
        return true;
    }
    if (block.empty()) return true;
    const TIFFField* field = file.FindField(kTiffTagIptc);
    if (!field) return true;
    const size_t width = size_t(TIFFFieldSetGetSize(field));
    if (width == 0) return true;
    // Rounds up to whole elements with zeros: 10 bytes at width 4 become 12, written as a count of
    // 3.
    block.resize((block.size() + width - 1) / width * width, 0);
    return SetCountedField(file, field, kTiffTagIptc, block.size() / width, block.data());
}

bool WriteTiffMetadata(CTiffFile& file, const CBitmapFileSaveArguments& arguments, CError& errors)
{
    const CTagMap* map = arguments.metadata;
    if (!map) return true;
    for (uint32_t tag : kTiffMainMetadataTags)
        if (!WriteTiffTag(file, tag, *map, arguments.allMetadata)) return false;
    if (arguments.allMetadata == 0) return true;

    // The range spans every 16-bit tag number of the group, both ends given explicitly.
    const CTagMap exif = map->ExtractRange(MakeTagId(kTagGroupExif, 0), MakeTagId(kTagGroupExif, 0xFFFF));
    const CTagMap gps = map->ExtractRange(MakeTagId(kTagGroupGps, 0), MakeTagId(kTagGroupGps, 0xFFFF));
    // A directory is pointed to only when it will hold a field.
    const bool hasExif = CPrivateDataSubDirectoryWriter(kTiffTagExifPointer, exif).CollectFields().any();
    const bool hasGps = CPrivateDataSubDirectoryWriter(kTiffTagGpsPointer, gps).CollectFields().any();
    // The pointer fields have to be in the directory before the checkpoint, while their real
    // offsets are known only after the sub-directories are written.
    if (hasExif && !SetTiffLongTag(file, kTiffTagExifPointer, kPointerPlaceholder)) return false;
    if (hasGps && !SetTiffLongTag(file, kTiffTagGpsPointer, kPointerPlaceholder)) return false;
    if (!WriteTiffIptc(file, *map, errors)) return false;
    // Without a sub-directory there is no pointer to correct later, so no checkpoint is needed.
    if (!hasExif && !hasGps) return true;
    if (!file.CheckpointDirectory()) return false;
    if (hasExif) {
        const uint64_t offset = WriteTiffSubDirectory(file, kTiffTagExifPointer, exif);
        // Zero can only mean a failed write here: the same map has already been found to hold at
        // least one writable field.
        if (offset == 0 || !SetTiffLongTag(file, kTiffTagExifPointer, offset)) return false;
    }
    if (hasGps) {
        const uint64_t offset = WriteTiffSubDirectory(file, kTiffTagGpsPointer, gps);
        if (offset == 0 || !SetTiffLongTag(file, kTiffTagGpsPointer, offset)) return false;
    }
    return true;
}

} // namespace Vantor::BitmapIOInternal
