// The IPTC block of a tag map: one dataset per value of the map's IPTC ids, each a 0x1C marker, the
// record, the dataset number, the value's length in two bytes (high byte first) and its bytes.
//
// Reading bounds every access to the given bytes: a dataset whose header or data runs past the end
// is dropped and ends the parse. Writing refuses a value longer than two length bytes can say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Vantor {
class CTagMap;
}

namespace Vantor::BitmapIOInternal {

constexpr uint8_t kIptcMarker = 0x1C;
constexpr size_t kIptcHeaderSize = 5;
constexpr size_t kIptcMaxValueSize = 0xFFFF;

// The datasets of the map's IPTC ids in id order, each id's values in their order, then zero bytes
// up to a multiple of the padding size (0 or 1: none). False, with the block empty, when a value is
// longer than kIptcMaxValueSize.
bool BuildIptcBlock(const CTagMap& map, std::vector<uint8_t>& block, size_t padding);

// Stores every dataset from the start of the block as an IPTC tag (SetTag, type code 0x102) until
// the end, or a byte other than the marker (padding). False when the last dataset was cut short
// by the end of the bytes; the datasets before it are kept.
bool ParseIptcRecords(std::span<const uint8_t> bytes, CTagMap& map);

} // namespace Vantor::BitmapIOInternal
