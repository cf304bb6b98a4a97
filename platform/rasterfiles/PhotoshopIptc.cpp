/*
 * Walks the resources of APP13 data by their stated lengths to copy out the IPTC one, and wraps
 * such a block in the same layout, so the reader accepts what the writer makes.
 */
#include "platform/rasterfiles/PhotoshopIptc.h"

#include <cstring>

namespace Platform {

namespace {
constexpr char kIdentifier[] = "Photoshop 3.0"; // with its zero byte
constexpr size_t kIdentifierSize = sizeof kIdentifier;
constexpr uint16_t kIptcResource = 0x0404;
} // namespace

bool ExtractIptcResource(std::span<const uint8_t> app13, std::vector<uint8_t>& iptc)
{
    if (app13.size() < kIdentifierSize || std::memcmp(app13.data(), kIdentifier, kIdentifierSize) != 0) return false;
    size_t at = kIdentifierSize;
    const size_t end = app13.size();
    const uint8_t* p = app13.data();
    // 12 is the smallest header: signature 4, id 2, empty name 2, size 4.
    while (at + 12 <= end && std::memcmp(p + at, "8BIM", 4) == 0) {
        const uint16_t id = uint16_t(p[at + 4] << 8 | p[at + 5]);
        const size_t nameLength = p[at + 6];
        // A name of 3 takes 4 bytes with its length byte, one of 4 takes 6.
        size_t next = at + 6 + ((nameLength + 2) & ~size_t(1)); // length byte and name, padded to even
        if (next + 4 > end) return false;
        const size_t size = size_t(p[next]) << 24 | size_t(p[next + 1]) << 16 | size_t(p[next + 2]) << 8 | p[next + 3];
        next += 4;
        // Subtracting cannot wrap, since next is at most end here.
        if (size > end - next) return false;
        if (id == kIptcResource) {
            iptc.assign(p + next, p + next + size);
            return true;
        }
        // The pad may carry this one past end; the loop test then stops.
        at = next + size + (size & 1);
    }
    return false;
}

std::vector<uint8_t> BuildIptcResource(std::span<const uint8_t> iptc)
{
    const uint32_t size = uint32_t(iptc.size());
    const uint8_t header[] = {'8', 'B', 'I', 'M', kIptcResource >> 8, kIptcResource & 0xFF, 0, 0,
                              uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    // Zero filling supplies the pad byte: 5 data bytes give 14 + 12 + 5 + 1 = 32.
    std::vector<uint8_t> out(kIdentifierSize + sizeof header + size + (size & 1), 0);
    std::memcpy(out.data(), kIdentifier, kIdentifierSize);
    std::memcpy(out.data() + kIdentifierSize, header, sizeof header);
    if (size) std::memcpy(out.data() + kIdentifierSize + sizeof header, iptc.data(), size);
    return out;
}

} // namespace Platform
