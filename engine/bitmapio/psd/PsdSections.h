// The leading sections of a layered PSD/PSB file: the header, the (empty) colour mode data and the
// image resources (IPTC record and ICC profile of the save's metadata).
//
// The header's colour mode, its channel count and the channels of the merged image agree: a grey
// file carries the grey channel (and alpha in 16-bit files), an RGB file red, green and blue (and
// alpha).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Vantor {

// The IPTC information holds a value too long to be saved; the picture is saved without it.
inline constexpr int32_t kMessagePsdIptcLeftOut = 10778;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CPsdStream;

inline constexpr uint16_t kPsdResourceIptc = 1028;
inline constexpr uint16_t kPsdResourceIccProfile = 1039;

// The channels of the merged image: grey or red, green, blue, then alpha when the stream has one.
int32_t GetPsdMergedChannelCount(const CPsdStream& stream);

// "8BPS", the version (1 PSD, 2 PSB), six zero bytes, the channel count, height, width, depth and
// colour mode (1 grey, 3 RGB), then the colour mode data's length 0.
bool WritePsdHeader(CPsdStream& stream, int32_t width, int32_t height);

// The resources section: its 32-bit length, back-filled, and with metadata the IPTC block (when
// the all-metadata value is not 0) and the ICC profile. A refused IPTC block leaves a warning.
bool WritePsdImageResources(CPsdStream& stream);

// "8BIM", the id, the name as a Pascal string padded to even length, the data's size (32-bit), the
// data and one zero byte when the size is odd.
bool WritePsdImageResource(CPsdStream& stream, uint16_t id, std::string_view name, std::span<const uint8_t> data);

} // namespace Vantor::BitmapIOInternal
