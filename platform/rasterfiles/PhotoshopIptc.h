// The IPTC block of a JPEG file: resource 0x0404 among the image resources of its APP13 segment
// ("Photoshop 3.0\0", then resources "8BIM", id, padded name, size, padded data).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Platform {

// The data of the first IPTC resource of APP13 data; false when there is none. Every length is
// bounded by the data.
bool ExtractIptcResource(std::span<const uint8_t> app13, std::vector<uint8_t>& iptc);

// APP13 data holding the IPTC block as its one resource.
std::vector<uint8_t> BuildIptcResource(std::span<const uint8_t> iptc);

} // namespace Platform
