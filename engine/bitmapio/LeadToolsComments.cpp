/*
 * Converts between numbered comments and the metadata segments of a JPEG file, in both directions.
 * Reading turns EXIF fields and IPTC datasets into tag ids, looks up their indices and stores the
 * values in the form the tag catalogue prescribes. Writing goes from index to tag id, sorts the
 * comments into EXIF entries and IPTC datasets, and builds at most one segment of each kind. Both
 * directions share one static table, so an index means the same tag on the way in and on the way
 * out.
 */
#include "engine/bitmapio/LeadToolsComments.h"

#include "engine/bitmapio/IptcBlock.h"
#include "engine/bitmapio/Tag.h"
#include "engine/bitmapio/TagCatalogue.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/Error.h"
#include "platform/rasterfiles/ExifBlock.h"
#include "platform/rasterfiles/PhotoshopIptc.h"

#include <cstring>

namespace Vantor::BitmapIOInternal {

namespace {

using Platform::EExifDirectory;
using Platform::SExifEntry;
using Platform::SJpegSegment;

constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp13 = 0xED;
// The length field of a JPEG segment has 16 bits and counts its own two bytes, which leaves 65535
// - 2 = 65533 for the data.
constexpr size_t kMaxSegmentData = 65533;

const SLeadToolsCommentTable& Table()
{
    // The language runs this initialiser once even when several threads arrive together, so the
    // look-ups need no lock.
    static const SLeadToolsCommentTable table = [] {
        SLeadToolsCommentTable t;
        BuildLeadToolsCommentTable(t);
        return t;
    }();
    return table;
}

// Every group other than EXIF and GPS ends in the main directory, so callers have to sort out
// foreign groups such as IPTC first.
EExifDirectory DirectoryOf(uint16_t group)
{
    return group == kTagGroupExif ? EExifDirectory::Exif : group == kTagGroupGps ? EExifDirectory::Gps : EExifDirectory::Main;
}

uint16_t GroupOf(EExifDirectory directory)
{
    return directory == EExifDirectory::Exif ? kTagGroupExif : directory == EExifDirectory::Gps ? kTagGroupGps : kTagGroupTiff;
}

// The class (type code low bits) the id's values have in a tag map.
int32_t ClassOf(uint32_t id, uint16_t fileType)
{
    // The catalogue's type wins over the type found in the file, so a field stored as long but
    // catalogued as short is converted. The file's type decides just for ids the catalogue does
    // not describe.
    if (const CTagDescription* d = FindTagDescription(id)) return d->type & kTagTypeMask;
    switch (fileType) {
    case Platform::kExifAscii: return kTagTypeString;
    case Platform::kExifShort: return kTagTypeUnsignedShort;
    case Platform::kExifLong: return kTagTypeUnsignedLong;
    case Platform::kExifRational: return kTagTypeUnsignedRational;
    case Platform::kExifSignedLong: return kTagTypeSignedLong;
    case Platform::kExifSignedRational: return kTagTypeSignedRational;
    default: return kTagTypeByte;
    }
}

// One element of an integer field as a 64-bit value.
bool IntegerAt(const SExifEntry& e, size_t i, int64_t& v)
{
    // The caller keeps i below the field's count. The elements are copied with memcpy because p
    // need not be aligned, and they are taken in the machine's own byte order.
    const uint8_t* p = e.value.data() + i * Platform::GetExifTypeSize(e.type);
    switch (e.type) {
    case Platform::kExifByte: v = p[0]; return true;
    case Platform::kExifSignedByte: v = int8_t(p[0]); return true;
    case Platform::kExifShort: { uint16_t x; std::memcpy(&x, p, 2); v = x; return true; }
    case Platform::kExifSignedShort: { int16_t x; std::memcpy(&x, p, 2); v = x; return true; }
    case Platform::kExifLong: { uint32_t x; std::memcpy(&x, p, 4); v = x; return true; }
    case Platform::kExifSignedLong: { int32_t x; std::memcpy(&x, p, 4); v = x; return true; }
    default: return false;
    }
}

// The field's value as the bytes of a tag of the class; empty when the field cannot be one.
std::vector<uint8_t> ToTagBytes(const SExifEntry& e, int32_t tagClass)
{
    // Strings and bytes pass through raw, and a rational field wanted as a rational keeps its
    // bytes. Everything else is rebuilt element by element as an integer, so a rational field
    // wanted as an integer class gives an empty result, and the reader then skips it.
    const bool rationalField = e.type == Platform::kExifRational || e.type == Platform::kExifSignedRational;
    switch (tagClass) {
    case kTagTypeString:
    case kTagTypeByte:
        return e.value;
    case kTagTypeUnsignedRational:
    case kTagTypeSignedRational:
        // An integer field falls through and becomes a fraction over 1 below.
        if (rationalField) return e.value;
        [[fallthrough]];
    default: {
        std::vector<uint8_t> out;
        const size_t elementSize = GetTagElementSize(tagClass);
        for (size_t i = 0; i < e.count; ++i) {
            int64_t v;
            if (!IntegerAt(e, i, v)) return {};
            // Holds the largest element, a rational of two 32-bit halves; the first elementSize
            // bytes are appended. A long of 5 wanted as a short gives the two bytes of 5, and
            // wanted as a rational gives 5/1. A signed -2 keeps its bit pattern through the
            // unsigned cast, so it reads as -2/1 in a signed rational.
            uint8_t element[8] = {};
            if (tagClass == kTagTypeUnsignedShort) { const auto x = uint16_t(v); std::memcpy(element, &x, 2); }
            else if (tagClass == kTagTypeUnsignedLong || tagClass == kTagTypeSignedLong) { const auto x = uint32_t(v); std::memcpy(element, &x, 4); }
            else { const uint32_t x[2] = {uint32_t(v), 1}; std::memcpy(element, x, 8); }
            out.insert(out.end(), element, element + elementSize);
        }
        return out;
    }
    }
}

// The field that carries a comment of the id.
bool ToExifEntry(uint32_t id, const std::vector<uint8_t>& bytes, SExifEntry& e)
{
    const CTagKey key(id);
    e.directory = DirectoryOf(key.GetGroup());
    e.tag = key.GetNumber();
    e.value = bytes;
    // Passing the undefined type makes ids without a catalogue entry fall to the byte class, so
    // they are written as raw bytes.
    switch (ClassOf(id, Platform::kExifUndefined)) {
    case kTagTypeString:
        e.type = Platform::kExifAscii;
        // EXIF text ends with a zero byte that counts towards the length. An empty text thus
        // becomes one byte and is still written, while an empty value of another type fails the
        // count test at the end.
        if (e.value.empty() || e.value.back() != 0) e.value.push_back(0);
        break;
    case kTagTypeUnsignedShort: e.type = Platform::kExifShort; break;
    case kTagTypeUnsignedLong: e.type = Platform::kExifLong; break;
    case kTagTypeUnsignedRational: e.type = Platform::kExifRational; break;
    case kTagTypeSignedLong: e.type = Platform::kExifSignedLong; break;
    case kTagTypeSignedRational: e.type = Platform::kExifSignedRational; break;
    default:
        // GPS version, altitude reference and the like are bytes; EXIF byte fields are undefined.
        e.type = key.GetGroup() == kTagGroupGps && e.tag < 0x1B ? Platform::kExifByte : Platform::kExifUndefined;
        break;
    }
    const uint32_t size = Platform::GetExifTypeSize(e.type);
    // The bytes must make up whole elements: 6 bytes of a short field give a count of 3, while 5
    // bytes are refused.
    if (e.value.size() % size) return false;
    e.count = uint32_t(e.value.size() / size);
    return e.count > 0;
}

} // namespace

// Each block below pairs a run of consecutive indices with a list of tags. The loop bounds are
// literals that must match the list lengths, and a longer list must not run into the next block:
// 20 EXIF ids from 21 end at 40, just before the GPS block at 41.
void BuildLeadToolsCommentTable(SLeadToolsCommentTable& table)
{
    auto add = [&table](int32_t index, uint32_t id) {
        table.tagOfIndex[index] = id;
        // For an id added twice, emplace would keep the first index, while tagOfIndex has an entry
        // for both.
        table.indexOfTag.emplace(id, index);
    };
    const uint32_t main[] = {315, 33432, 306, 270, 316, 271, 272, 269, 285, 305};
    for (int32_t i = 0; i < 10; ++i) add(i, main[i]);
    const uint16_t exif1[] = {0x9000, 0x9003, 0x9004, 0x9201, 0x9202, 0x9203, 0x9204, 0x9205, 0x9206, 0x9207,
                              0x9208, 0x9209, 0x920A, 0x829A, 0x829D, 0x927C, 0x9286, 0x9290, 0x9291, 0x9292};
    for (int32_t i = 0; i < 20; ++i) add(21 + i, MakeTagId(kTagGroupExif, exif1[i]));
    for (int32_t i = 0; i <= 0x1A; ++i) add(41 + i, MakeTagId(kTagGroupGps, uint16_t(i)));
    const uint16_t exif2[] = {0xA000, 0xA001, 0x8822, 0x8824, 0x8827, 0x8828, 0xA004, 0xA20B, 0xA20C,
                              0xA20E, 0xA20F, 0xA214, 0xA215, 0xA217, 0xA300, 0xA301, 0xA302};
    for (int32_t i = 0; i < 17; ++i) add(158 + i, MakeTagId(kTagGroupExif, exif2[i]));
    int32_t iptc = kLeadToolsFirstIptcComment;
    // IPTC slots are handed out in the catalogue's iteration order, so a new IPTC entry there
    // shifts the indices of those after it. There are 46 slots, 181 to 226; ids beyond them get no
    // index.
    for (const auto& [id, description] : EnsureTagCatalogue())
        if (CTagKey(id).GetGroup() == kTagGroupIptc && iptc <= kLeadToolsLastIptcComment) add(iptc++, id);
    const uint16_t exif3[] = {0x9214, 0xA401, 0xA402, 0xA403, 0xA404, 0xA405, 0xA406,
                              0xA407, 0xA408, 0xA409, 0xA40A, 0xA40B, 0xA40C, 0xA420};
    for (int32_t i = 0; i < 14; ++i) add(227 + i, MakeTagId(kTagGroupExif, exif3[i]));
    for (int32_t i = 0; i < 4; ++i) add(241 + i, MakeTagId(kTagGroupGps, uint16_t(0x1B + i)));
}

uint32_t FindLeadToolsCommentTag(int32_t index)
{
    const auto& map = Table().tagOfIndex;
    const auto found = map.find(index);
    // An index of 100, which lies in a gap of the table, gives 0x40064.
    return found != map.end() ? found->second : 0x40000u + uint32_t(index);
}

int32_t FindLeadToolsComment(uint32_t id)
{
    const auto& map = Table().indexOfTag;
    const auto found = map.find(id);
    return found != map.end() ? found->second : -1;
}

// The first value found for an index wins, across segments as well as within one, so a repeated
// field does not overwrite an earlier one.
CLeadToolsComments ReadJpegComments(std::span<const SJpegSegment> segments)
{
    CLeadToolsComments comments;
    for (const SJpegSegment& segment : segments) {
        if (segment.marker == kApp1) {
            std::vector<SExifEntry> entries;
            Platform::ParseExifBlock(segment.data, entries);
            for (const SExifEntry& e : entries) {
                const uint32_t id = MakeTagId(GroupOf(e.directory), e.tag);
                const int32_t index = FindLeadToolsComment(id);
                if (index < 0 || comments.count(index)) continue;
                std::vector<uint8_t> bytes = ToTagBytes(e, ClassOf(id, e.type));
                // A value that cannot be converted leaves the slot free, so a later field with the
                // same tag can still fill it.
                if (!bytes.empty()) comments[index] = std::move(bytes);
            }
        } else if (segment.marker == kApp13) {
            std::vector<uint8_t> block;
            if (!Platform::ExtractIptcResource(segment.data, block)) continue;
            CTagMap map;
            ParseIptcRecords(block, map);
            for (const auto& [id, values] : map) {
                const int32_t index = FindLeadToolsComment(id);
                if (index < 0 || comments.count(index)) continue;
                std::vector<uint8_t> joined;
                for (size_t i = 0; i < values.size(); ++i) {
                    // The separator goes between values and not after the last: "a" and "b" become
                    // the bytes 61 01 62.
                    if (i) joined.push_back(kLeadToolsValueSeparator);
                    const auto bytes = values[i]->GetBytes();
                    joined.insert(joined.end(), bytes.begin(), bytes.end());
                }
                comments[index] = std::move(joined);
            }
        }
    }
    return comments;
}

bool MakeJpegCommentSegments(const CLeadToolsComments& comments, std::vector<SJpegSegment>& segments,
                             CError& errors)
{
    std::vector<SExifEntry> entries;
    CTagMap iptc;
    for (const auto& [index, bytes] : comments) {
        const uint32_t id = FindLeadToolsCommentTag(index);
        if (index >= kLeadToolsFirstIptcComment && index <= kLeadToolsLastIptcComment) {
            // One dataset per value.
            size_t start = 0;
            // Runs one step past the end so that the last value is closed without a separator. The
            // bytes 61 01 62 give the ranges from 0 to 1 and from 2 to 3, and an empty comment
            // gives one dataset of length 0.
            for (size_t i = 0; i <= bytes.size(); ++i) {
                if (i < bytes.size() && bytes[i] != kLeadToolsValueSeparator) continue;
                iptc.SetTag(id, bytes.data() + start, i - start, kTagTypeByte | 0x100);
                start = i + 1;
            }
            continue;
        }
        SExifEntry entry;
        // Comments of other groups, and those whose bytes do not fit their type, are dropped
        // without a message.
        if (CTagKey(id).GetGroup() <= kTagGroupGps && ToExifEntry(id, bytes, entry)) entries.push_back(std::move(entry));
    }
    if (!entries.empty()) segments.push_back({kApp1, Platform::BuildExifBlock(entries)});
    if (!iptc.IsEmpty()) {
        std::vector<uint8_t> block;
        if (!BuildIptcBlock(iptc, block, 0)) {
            errors.AddError(kMessageJpegMetadataTooLarge);
            return false;
        }
        segments.push_back({kApp13, Platform::BuildIptcResource(block)});
    }
    // Checks the whole list, including segments the caller had already put there. On failure the
    // new segments stay in the list, so the caller must discard it when the result is false.
    for (const SJpegSegment& segment : segments)
        if (segment.data.size() > kMaxSegmentData) {
            errors.AddError(kMessageJpegMetadataTooLarge);
            return false;
        }
    return true;
}

} // namespace Vantor::BitmapIOInternal
