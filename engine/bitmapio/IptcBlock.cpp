/*
 * Converts between the IPTC entries of a tag map and their byte block. Both directions use the
 * same five-byte header in front of each value. Building checks each length before writing it, and
 * parsing checks header and data against the remaining bytes before storing a tag.
 */
#include "engine/bitmapio/IptcBlock.h"

#include "engine/bitmapio/TagMap.h"

namespace Vantor::BitmapIOInternal {

bool BuildIptcBlock(const CTagMap& map, std::vector<uint8_t>& block, size_t padding)
{
    block.clear();
    const auto first = map.GetEntries().lower_bound(MakeTagId(kTagGroupIptc, 0));
    const auto last = map.GetEntries().upper_bound(MakeTagId(kTagGroupIptc, 0xFFFF));
    for (auto it = first; it != last; ++it) {
        const uint16_t number = CTagKey(it->first).GetNumber();
        for (const CSmartPtr<CTag>& tag : it->second) {
            const std::span<const uint8_t> bytes = tag->GetBytes();
            if (bytes.size() > kIptcMaxValueSize) {
                block.clear();
                return false;
            }
            block.push_back(kIptcMarker);
            // The tag number carries the record in its high byte and the dataset in its low byte:
            // 0x0219 is written as 2, 0x19.
            block.push_back(uint8_t(number >> 8));
            block.push_back(uint8_t(number));
            block.push_back(uint8_t(bytes.size() >> 8));
            block.push_back(uint8_t(bytes.size()));
            block.insert(block.end(), bytes.begin(), bytes.end());
        }
    }
    // With a padding of 4, 13 bytes grow to 13 + 4 - 1 = 16. The zeros differ from the marker, so
    // ParseIptcRecords stops at them.
    if (padding > 1 && block.size() % padding != 0) block.resize(block.size() + padding - block.size() % padding, 0);
    return true;
}

bool ParseIptcRecords(std::span<const uint8_t> bytes, CTagMap& map)
{
    size_t offset = 0;
    while (offset < bytes.size() && bytes[offset] == kIptcMarker) {
        // The loop condition keeps offset below the size, so this subtraction cannot wrap.
        if (bytes.size() - offset < kIptcHeaderSize) return false;
        const uint8_t record = bytes[offset + 1];
        const uint8_t dataset = bytes[offset + 2];
        const size_t size = size_t(bytes[offset + 3]) << 8 | bytes[offset + 4];
        offset += kIptcHeaderSize;
        if (bytes.size() - offset < size) return false;
        map.SetTag(MakeIptcTagId(record, dataset), bytes.data() + offset, size, kTagRepeatable | kTagTypeByte);
        offset += size;
    }
    return true;
}

} // namespace Vantor::BitmapIOInternal
